/*
 * Hands the command line to RunStation and exits with its result.
 */
#include "app/ui/tarvik_app.h"

int main(int argc, char** argv) { return RunStation(argc, argv); }
