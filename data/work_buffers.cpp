/*
 * Allocates and frees the global work buffers from one table that ties each pointer to its element
 * count. Both directions walk that table, so a buffer entered there is covered by both. Code that
 * uses the buffers can test WorkBuffersAllocated first.
 */
#include "data/work_buffers.h"

#include <new>

#include "app/host/ui_host.h"

int16_t* b_puls_data = nullptr;
int16_t* demo_data = nullptr;
int16_t* co_curve = nullptr;
int16_t* co_out_curve = nullptr;
int16_t* upper_limit_x = nullptr;
int16_t* lower_limit_x = nullptr;
int16_t* gfx_old_x = nullptr;
int16_t* upper_tol = nullptr;
int16_t* lower_tol = nullptr;
int16_t* master_ref_curve = nullptr;
int16_t* master_ref_test = nullptr;
int16_t* master_co_curve = nullptr;
int16_t* puls_data = nullptr;
int16_t* puls_data_bak = nullptr;
int16_t* input_bak = nullptr;
int16_t* input_data = nullptr;
int16_t* input_data_unsmoothed = nullptr;
int16_t* measure_ref_test = nullptr;
int16_t* input_bak_a = nullptr;
int16_t* input_bak_a2 = nullptr;
int16_t* best_fit_ref_curve = nullptr;
int16_t* input_compensate_x = nullptr;
int16_t* output_compensate_x = nullptr;

namespace {

// One name serves as text, as the size constant in WorkBuffers and as the global pointer, so all
// of them must be spelled alike. The reported name is separate because two entries report the name
// of another buffer.
#define WORK_BUFFER(name, report) {#name, report, WorkBuffers::name, &name}
// kCount must match the entries: one too many does not compile, one too few leaves a zeroed entry
// whose null buffer address the loops would dereference.
const WorkBufferInfo kTable[WorkBuffers::kCount] = {
    WORK_BUFFER(b_puls_data, "b_puls_data"),
    WORK_BUFFER(demo_data, "demo_data"),
    WORK_BUFFER(co_curve, "co_curve"),
    WORK_BUFFER(co_out_curve, "co_out_curve"),
    WORK_BUFFER(upper_limit_x, "upper_limit_x"),
    WORK_BUFFER(lower_limit_x, "lower_limit_x"),
    WORK_BUFFER(gfx_old_x, "gfx_old_x"),
    WORK_BUFFER(upper_tol, "upper_tol"),
    WORK_BUFFER(lower_tol, "lower_tol"),
    WORK_BUFFER(master_ref_curve, "master_ref_curve"),
    WORK_BUFFER(master_ref_test, "master_ref_test"),
    WORK_BUFFER(master_co_curve, "master_co_curve"),
    WORK_BUFFER(puls_data, "puls_data"),
    WORK_BUFFER(puls_data_bak, "puls_data_bak"),
    WORK_BUFFER(input_bak, "input_bak"),
    WORK_BUFFER(input_data, "input_data"),
    WORK_BUFFER(input_data_unsmoothed, "input_data"),
    WORK_BUFFER(measure_ref_test, "measure_ref_test"),
    WORK_BUFFER(input_bak_a, "input_bak_a"),
    WORK_BUFFER(input_bak_a2, "input_bak_a"),
    WORK_BUFFER(best_fit_ref_curve, "best_fit_ref_curve"),
    WORK_BUFFER(input_compensate_x, "input_compensate_x"),
    WORK_BUFFER(output_compensate_x, "output_compensate_x"),
};
#undef WORK_BUFFER

}  // namespace

const WorkBufferInfo* WorkBufferTable() { return kTable; }

std::string MemoryErrorText(std::string_view name) {
  std::string text = "Memory Error: ";
  text.append(name);
  // "co_curve" gives 22 characters and gets 11 blanks; "output_compensate_x" fills the 33 exactly.
  // A longer name is not cut.
  if (text.size() < 33) text.append(33 - text.size(), ' ');
  return text;
}

void AllocWorkBuffers() {
  FreeWorkBuffers();
  for (const WorkBufferInfo& info : kTable) {
    // The nothrow form returns null instead of throwing, which lets the next line report the
    // buffer by name; the empty parentheses zero the elements.
    int16_t* p = new (std::nothrow) int16_t[info.elements]();
    if (p == nullptr) ShowFatalError(MemoryErrorText(info.reportName));
    *info.buffer = p;
  }
}

void FreeWorkBuffers() {
  for (const WorkBufferInfo& info : kTable) {
    // Deleting a null pointer does nothing, so this may run before the first allocation or twice
    // in a row.
    delete[] *info.buffer;
    *info.buffer = nullptr;
  }
}

bool WorkBuffersAllocated() { return upper_limit_x != nullptr; }
