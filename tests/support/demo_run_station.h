#pragma once
// A demonstration station opened for the run mode, for the tests of the run
// windows and of the demonstration station itself.

#include <gtest/gtest.h>

#include "app/host/scripted_host.h"

// Makes a demonstration station in the current folder (the host answers yes
// to creating its tables), then from the start values reads its
// configuration, allocates the work buffers and opens the run tables.
::testing::AssertionResult OpenDemoRunStation(host::ScriptedHost& host);
