#pragma once
// A demonstration station: what a new user needs to try the run mode at once,
// made with the station's own table code. The configuration records every
// unit in the result table and the data file and keeps the on-screen
// statistics between runs; the key file holds the set-up code kDemoSetupCode;
// two types share demonstration curves that look like a real woofer (its
// response with the roll-offs, an impedance curve with its resonance peak, a
// polarity pulse): "DEMO-WOOFER" passes its limits, "DEMO-TIGHT" has a
// narrow band, raised below 100 Hz, that the response leaves there.

#include <string>

inline constexpr const char* kDemoSetupCode = "T420";

// Fills the current folder (the station's start-up folder) with the files
// that are missing there; existing files are kept. false with a message when
// something could not be made.
bool MakeDemoStation(std::string& message);

// The level words of the demonstration curves at a frequency: the woofer's
// response (channel A, 80 dB over 4096), its impedance (channel C, 50 dB re
// 1 ohm over 4096) and sample i of the pulse response.
int DemoResponseWord(double frequencyHz);
int DemoImpedanceWord(double frequencyHz);
int DemoPulseWord(int i);
