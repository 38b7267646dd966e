#pragma once
// The start values of the shared state and the configuration read of the
// program's start.

// Puts every global of the program into its start value: zero, with 250
// points and unset resonance ranges for both systems, unset marker lines and
// the fixed sample rate. Each test starts from here.
void ResetGlobalState();

// The start-up after the main window is shown: the start values, the software
// and hardware configuration (their failures are fatal), the sample rate.
void LoadStartState();
