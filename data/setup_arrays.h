#pragma once
// The set-up arrays: one element per test system (index 0 for System 1 and
// for editing, index 1 for the type of System 2), one array per field or
// channel field group of a type's set-up record. Channel arrays are indexed
// A, B, C, D = 0..3.

#include <cstdint>

constexpr int kSystems = 2;
constexpr int kChannels = 4;
constexpr int kTypeNameLen = 12;

extern char g_TypeName[kSystems][kTypeNameLen + 1];
extern char g_Memo[kSystems][28];
extern int16_t g_Points[kSystems];
extern int16_t g_StartFreq[kSystems];
extern int16_t g_EndFreq[kSystems];
extern int16_t g_SweepTime[kSystems];
extern int16_t g_DelayTime[kSystems];
extern int16_t g_OutLevel2[kSystems];
extern int16_t g_ChValid[kSystems][kChannels];
extern int16_t g_ChGain[kSystems][kChannels];
extern int16_t g_ChLinLog[kSystems][kChannels];
extern int16_t g_ChSpl[kSystems][kChannels];
extern int16_t g_ChThau[kSystems][kChannels];
extern int16_t g_ChPrimSec[kSystems][kChannels];
extern int16_t g_ChFilter[kSystems][kChannels];
extern int16_t g_ChMux[kSystems][kChannels];
extern int16_t g_ChDispR[kSystems][kChannels];
extern int16_t g_ChDispWin[kSystems][kChannels];
extern int16_t g_FilterType[kSystems][kChannels];
extern int16_t g_FilterHar[kSystems][kChannels];
extern double g_FilterFbw[kSystems][kChannels];
extern int16_t g_PulsOn[kSystems];
extern int16_t g_PulsFreq[kSystems];
extern int16_t g_PulsPp[kSystems];
extern int16_t g_DSmooth[kSystems][kChannels];
extern int16_t g_RSmooth[kSystems][kChannels];
extern int16_t g_FreqMove[kSystems];
extern int16_t g_SenFreq[kSystems];
extern int16_t g_ResStart[kSystems];
extern int16_t g_ResEnd[kSystems];
extern int16_t g_FValue[kSystems];
extern int16_t g_FTol[kSystems];
extern char g_ChainType[kSystems][kTypeNameLen + 1];
extern int16_t g_CRefCh[kSystems];
extern int16_t g_F2Disp[kSystems];
extern int16_t g_F4Disp[kSystems];
extern int16_t g_FLimit[kSystems];
extern int16_t g_SplGain[kSystems][kChannels];
extern int16_t g_SplOld[kSystems][kChannels];
extern int16_t g_SplRange[kSystems][kChannels];
extern double g_SplOffsetDb[kSystems][kChannels];
extern int16_t g_Loudness[kSystems];
extern int16_t g_LoudRef[kSystems];
extern int16_t g_LoudTest[kSystems];
extern int16_t g_PulsStart[kSystems];
extern int16_t g_PulsEnd[kSystems];
extern int16_t g_F2Gain[kSystems];
extern int16_t g_F4Gain[kSystems];
extern char g_HelpFile[kSystems][260];
extern int16_t g_QHigh[kSystems];
extern int16_t g_QLow[kSystems];
extern int16_t g_QType[kSystems];
extern double g_QRe[kSystems];
extern int16_t g_FHigh[kSystems];
extern int16_t g_FLow[kSystems];
extern int16_t g_MoveCur[kSystems][kChannels];
extern int16_t g_SaveFlags[kSystems];
extern char g_DatPath[kSystems][260];
extern char g_StatPath[kSystems][260];
extern int32_t g_CurGain;
extern int32_t g_CurrentMode;
extern int16_t g_SweepRev[kSystems];
extern int32_t g_RangeC;

// Which test systems are in use and run, and whether their types were chosen
// before the run mode opened.
extern int16_t g_TwoSystems;
extern int16_t g_RunSystem;
extern int16_t g_TypeChosen[kSystems];

// The test system that operations without a system argument work on.
int ActiveSystem();

// Sets every set-up array to its start value.
void ResetSetupArrays();
