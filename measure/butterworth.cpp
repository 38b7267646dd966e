#include "measure/butterworth.h"

#include <cmath>
#include <cstring>
#include <numbers>

std::vector<ButterworthSection> DesignButterworth(bool highPass, int order, double fs, double fc) {
  std::vector<ButterworthSection> sections;
  if (order < 2 || order > 24 || order % 2 != 0) return sections;
  if (!std::isfinite(fs) || !std::isfinite(fc) || fs <= 0.0 || fc <= 0.0 || fc >= fs / 2.0) return sections;

  // Prewarped analogue cut-off (normalised to 2 fs): K = tan(pi fc / fs).
  const double k = std::tan(std::numbers::pi * fc / fs);
  const double k2 = k * k;
  sections.reserve(order / 2);
  for (int i = 1; i <= order / 2; ++i) {
    // Analogue section s^2 + c s + 1 with c = 2 sin((2i - 1) pi / 2N): one
    // conjugate pole pair of the Butterworth circle.
    const double c = 2.0 * std::sin((2 * i - 1) * std::numbers::pi / (2.0 * order));
    ButterworthSection sec{};
    if (!highPass) {
      // s -> (1/K) (1 - z^-1) / (1 + z^-1) in 1 / (s^2 + c s + 1).
      const double a0 = 1.0 + c * k + k2;
      sec.b0 = k2 / a0;
      sec.b1 = 2.0 * sec.b0;
      sec.b2 = sec.b0;
      sec.a1 = 2.0 * (k2 - 1.0) / a0;
      sec.a2 = (1.0 - c * k + k2) / a0;
    } else {
      // The high-pass of the same cut-off: s -> K (1 + z^-1) / (1 - z^-1).
      const double a0 = 1.0 + c * k + k2;
      sec.b0 = 1.0 / a0;
      sec.b1 = -2.0 * sec.b0;
      sec.b2 = sec.b0;
      sec.a1 = 2.0 * (k2 - 1.0) / a0;
      sec.a2 = (1.0 - c * k + k2) / a0;
    }
    sections.push_back(sec);
  }
  return sections;
}

double fid_design_coef(double* coef, int n_coef, const char* spec, double rate, double freq1, double /*freq2*/) {
  if (coef != nullptr && n_coef > 0) std::memset(coef, 0, sizeof(double) * static_cast<size_t>(n_coef));
  if (coef == nullptr || spec == nullptr) return 0.0;

  bool highPass;
  if (std::strncmp(spec, "LpBu", 4) == 0) highPass = false;
  else if (std::strncmp(spec, "HpBu", 4) == 0) highPass = true;
  else return 0.0;

  int order = 0;
  const char* p = spec + 4;
  if (*p < '1' || *p > '9') return 0.0;
  for (; *p >= '0' && *p <= '9' && order < 100; ++p) order = order * 10 + (*p - '0');
  if (*p != '\0' || order != n_coef) return 0.0;

  const std::vector<ButterworthSection> sections = DesignButterworth(highPass, order, rate, freq1);
  if (sections.empty()) return 0.0;
  double gain = 1.0;
  for (size_t i = 0; i < sections.size(); ++i) {
    coef[2 * i] = sections[i].a1;
    coef[2 * i + 1] = sections[i].a2;
    gain *= sections[i].b0;
  }
  return gain;
}
