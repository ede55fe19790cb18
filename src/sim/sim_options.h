// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Command-line options of lumeno-switch-sim, checked before anything binds.

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>

// How the SNMP agent answers, for the variants real units show.
struct SnmpVariant
{
    enum class VlanObjects { Lldp, QBridge, Both };
    enum class EntityName { Model, Empty, Absent };
    VlanObjects vlanObjects = VlanObjects::Lldp;
    EntityName entityName = EntityName::Model;
    // The 10G uplinks of a 24-port unit at interface indexes 49-52, with
    // indexes 25-48 reading notPresent.
    bool uplinksAt49 = false;
    // A community view without IF-MIB: every link state answers noSuchObject.
    bool ifMib = true;
    // The largest answer it sends; a GET whose answer would be larger gets
    // tooBig. 65507 (the largest UDP payload) unless told otherwise.
    int maxMessageSize = 65507;
    // An agent that mishandles GETs of several objects: it answers each of
    // them with genErr on the whole request, and one object as it should.
    bool singleObjectGets = false;
    // An agent that silently drops a GET of more objects than this (no
    // tooBig, no answer at all); 0 for none.
    int dropGetsOver = 0;
};

struct SimOptions
{
    QString model = QStringLiteral("CBS350-24P-4G");
    int portCount = 28;
    int existingPorts = 28;
    SnmpVariant variant;
    int tx = 0;
    int rx = 0;
    QHostAddress listen{QHostAddress::LocalHost};
    quint16 cliPort = 2323;
    quint16 snmpPort = 16161;
    QString user = QStringLiteral("cisco");
    QString password = QStringLiteral("cisco");
    QByteArray community = QByteArrayLiteral("public");
    int delayMs = 0;
    double lossPercent = 0.0;
};

struct ParsedOptions
{
    enum class Outcome { Run, Help, Version, Error };
    Outcome outcome = Outcome::Error;
    SimOptions options;
    QString text; // help text, version text or error message
};

// Parses the arguments (argv[0] included). Never exits the process.
ParsedOptions parseSimOptions(const QStringList &arguments);
