#pragma once
// The curve and work buffers of a mode: 23 arrays of 16-bit level words,
// allocated zero-filled when a mode starts (AllocWorkBuffers) and freed when it
// ends (FreeWorkBuffers). Between two modes every pointer is null.
//
// Curves are held in rows of 250 points (WorkBuffers::kRow); the measured
// curves in rows of 251 (WorkBuffers::kInputRow). Row r of a buffer starts at
// element r * row length.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Element counts of the buffers and their row layout.
struct WorkBuffers {
  static constexpr int kRow = 250;        // points of a curve row
  static constexpr int kInputRow = 251;   // points of a measured-curve row
  static constexpr int kCount = 23;       // number of buffers

  static constexpr std::size_t b_puls_data = 3000;
  static constexpr std::size_t demo_data = 1250;           // rows 0..3 channels A..D, row 4 the pulse
  static constexpr std::size_t co_curve = 500;             // one row per test system
  static constexpr std::size_t co_out_curve = 500;         // one row per test system
  static constexpr std::size_t upper_limit_x = 3000;       // 12 rows, see LimitRow and the others
  static constexpr std::size_t lower_limit_x = 3000;
  static constexpr std::size_t gfx_old_x = 250;
  static constexpr std::size_t upper_tol = 250;
  static constexpr std::size_t lower_tol = 250;
  static constexpr std::size_t master_ref_curve = 250;
  static constexpr std::size_t master_ref_test = 250;
  static constexpr std::size_t master_co_curve = 500;      // one row per test system
  static constexpr std::size_t puls_data = 250;
  static constexpr std::size_t puls_data_bak = 250;
  static constexpr std::size_t input_bak = 1004;           // 4 rows of 251
  static constexpr std::size_t input_data = 1004;          // 4 rows of 251, channels A..D
  static constexpr std::size_t input_data_unsmoothed = 1004;
  static constexpr std::size_t measure_ref_test = 250;
  static constexpr std::size_t input_bak_a = 251;
  static constexpr std::size_t input_bak_a2 = 251;
  static constexpr std::size_t best_fit_ref_curve = 250;
  static constexpr std::size_t input_compensate_x = 2000;  // 1000 per test system: A +0, B +250, D +500
  static constexpr std::size_t output_compensate_x = 500;

  // Rows of upper_limit_x and lower_limit_x: the channel limits of system s
  // (channels A..D = 0..3), and its second and third limits.
  static constexpr int LimitRow(int s, int ch) { return 4 * s + ch; }
  static constexpr int SecondLimitRow(int s) { return 8 + 2 * s; }
  static constexpr int ThirdLimitRow(int s) { return 9 + 2 * s; }
  // First element of channel k's input correction (k = 0 A, 1 B, 2 D) of system s.
  static constexpr int InputCorrectionStart(int s, int k) { return 1000 * s + 250 * k; }
};

extern int16_t* b_puls_data;
extern int16_t* demo_data;
extern int16_t* co_curve;
extern int16_t* co_out_curve;
extern int16_t* upper_limit_x;
extern int16_t* lower_limit_x;
extern int16_t* gfx_old_x;
extern int16_t* upper_tol;
extern int16_t* lower_tol;
extern int16_t* master_ref_curve;
extern int16_t* master_ref_test;
extern int16_t* master_co_curve;
extern int16_t* puls_data;
extern int16_t* puls_data_bak;
extern int16_t* input_bak;
extern int16_t* input_data;
extern int16_t* input_data_unsmoothed;
extern int16_t* measure_ref_test;
extern int16_t* input_bak_a;
extern int16_t* input_bak_a2;
extern int16_t* best_fit_ref_curve;
extern int16_t* input_compensate_x;
extern int16_t* output_compensate_x;

// One buffer: its name, the name its allocation failure reports, its element
// count and the global that points to it.
struct WorkBufferInfo {
  const char* name;
  const char* reportName;
  std::size_t elements;
  int16_t** buffer;
};
// The 23 buffers in their allocation order.
const WorkBufferInfo* WorkBufferTable();

// Allocates the 23 buffers zero-filled, in the order of WorkBufferTable
// (buffers still allocated are freed first). A failed allocation is the fatal
// error MemoryErrorText(reportName).
void AllocWorkBuffers();
// Frees the 23 buffers; every pointer becomes null.
void FreeWorkBuffers();
// True while the buffers are allocated.
bool WorkBuffersAllocated();

// "Memory Error: " and the name, blank-padded to 33 characters.
std::string MemoryErrorText(std::string_view name);
