#pragma once

class MyApp;
class QQmlEngine;

// Makes the one instance of each model reachable from QML by its type name
// (import Lumeno.Models). The instances stay owned by MyApp.
void registerModels(MyApp *app);

// Loads the bundled icon font; returns false when it is missing.
bool loadIconFont();
