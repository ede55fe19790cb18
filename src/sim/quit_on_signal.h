// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Ends the event loop cleanly on SIGINT and SIGTERM (Ctrl+C, a test
// stopping the simulator), so sockets close and the process exits with 0.
// Returns false when the signals cannot be watched.
bool quitOnTerminationSignals();
