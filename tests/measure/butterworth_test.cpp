/*
 * Checks fid_design_coef in three ways: against reference sections and magnitudes parsed from a
 * text fixture, against the known shape of a Butterworth response, and against arguments it must
 * refuse. Magnitude rebuilds the frequency response from the returned gain and coefficient pairs,
 * so the first two tests judge the gain and the coefficients together.
 */
#include "measure/butterworth.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One design of the reference file, made by scipy.signal.butter.
struct Reference {
  bool highPass = false;
  int order = 0;
  double rate = 0, cutoff = 0;
  std::vector<ButterworthSection> sections;
  std::vector<std::pair<double, double>> magnitudes;  // f, |H(f)|
};

double Number(const std::string& text) {
  double v = 0;
  // The whole word must be consumed: "1.5x" yields 1.5 but still records a failure. Text that does
  // not start with a number leaves v at 0.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << "bad number " << text;
  return v;
}

std::vector<Reference> ReadReferences() {
  std::ifstream in(std::string(STATION_TEST_DIR) + "/measure/fixtures/butter_reference.txt");
  // A missing file does not stop here; the empty list returned fails the count assertion in the
  // caller.
  EXPECT_TRUE(in.good()) << "fixture missing";
  std::vector<Reference> refs;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    // A design line opens a new entry, and the sos and mag lines after it attach to the latest
    // one. Lines with another tag or word count are skipped without a message.
    if (tag == "design" && w.size() == 4) {
      Reference r;
      r.highPass = w[0] == "hp";
      r.order = static_cast<int>(Number(w[1]));
      r.rate = Number(w[2]);
      r.cutoff = Number(w[3]);
      refs.push_back(r);
    } else if (tag == "sos" && w.size() == 5 && !refs.empty()) {
      refs.back().sections.push_back({Number(w[0]), Number(w[1]), Number(w[2]), Number(w[3]), Number(w[4])});
    } else if (tag == "mag" && w.size() == 2 && !refs.empty()) {
      refs.back().magnitudes.emplace_back(Number(w[0]), Number(w[1]));
    }
  }
  return refs;
}

std::string SpecOf(const Reference& r) { return std::string(r.highPass ? "HpBu" : "LpBu") + std::to_string(r.order); }

// |H(f)| of a design given as fid_design_coef's gain and coefficients.
double Magnitude(bool highPass, const std::vector<double>& coef, double gain, double rate, double f) {
  // At half the rate this is -1, which makes the low-pass numerator 1 - 2 + 1 = 0; at 0 Hz it is
  // 1, which does the same for the high-pass.
  const std::complex<double> zi = std::polar(1.0, -2.0 * std::numbers::pi * f / rate);  // z^-1
  const double c1 = highPass ? -2.0 : 2.0;
  std::complex<double> h = gain;
  // Each pair holds a1 and a2 of one second-order section, with the leading 1 implied. The gain
  // enters once, ahead of the product.
  for (size_t k = 0; k + 1 < coef.size(); k += 2)
    h *= (1.0 + c1 * zi + zi * zi) / (1.0 + coef[k] * zi + coef[k + 1] * zi * zi);
  return std::abs(h);
}

TEST(Butterworth, MatchesTheReferenceDesigns) {
  const std::vector<Reference> refs = ReadReferences();
  ASSERT_EQ(refs.size(), 6u);
  for (const Reference& r : refs) {
    const std::string spec = SpecOf(r);
    const std::string what = spec + " at " + std::to_string(r.cutoff) + " Hz, " + std::to_string(r.rate) + " Hz";
    // Equal section counts make the matching below one-to-one, and keep its indexes inside coef.
    ASSERT_EQ(static_cast<int>(r.sections.size()), r.order / 2) << what;

    // The 99 filler makes a coefficient that was never written fail to match.
    std::vector<double> coef(r.order, 99.0);
    const double gain = fid_design_coef(coef.data(), r.order, spec.c_str(), r.rate, r.cutoff, 0.0);

    // The overall gain is the product of the sections' leading numerator
    // coefficients, however the reference spreads it over the sections.
    double refGain = 1.0;
    for (const auto& s : r.sections) refGain *= s.b0;
    EXPECT_NEAR(gain / refGain, 1.0, 1e-9) << what;

    // The sections as a set: every reference denominator is matched by
    // exactly one of ours, in whatever order.
    std::vector<bool> used(r.order / 2, false);
    for (const auto& s : r.sections) {
      // Every reference numerator is a multiple of (1, +-2, 1).
      EXPECT_NEAR(s.b1 / s.b0, r.highPass ? -2.0 : 2.0, 1e-12) << what;
      EXPECT_NEAR(s.b2 / s.b0, 1.0, 1e-12) << what;
      bool found = false;
      for (int k = 0; k < r.order / 2 && !found; ++k) {
        // A claimed section cannot serve twice, so two equal reference sections need two of ours.
        if (!used[k] && std::fabs(coef[2 * k] - s.a1) < 1e-9 && std::fabs(coef[2 * k + 1] - s.a2) < 1e-9) {
          used[k] = found = true;
        }
      }
      EXPECT_TRUE(found) << what << ": no section with a1 " << s.a1 << ", a2 " << s.a2;
    }

    for (const auto& [f, mag] : r.magnitudes) {
      const double ours = Magnitude(r.highPass, coef, gain, r.rate, f);
      // The relative part governs the pass band, about 1e-7 at magnitude 1; the absolute 1e-9
      // takes over deep in the stop band.
      EXPECT_NEAR(ours, mag, 1e-9 + 1e-7 * mag) << what << " at " << f << " Hz";
    }
  }
}

TEST(Butterworth, CutoffIsThreeDecibelsDownAndPassBandFlat) {
  for (const char* spec : {"LpBu4", "HpBu8", "HpBu12"}) {
    // Skips the four letters, so "HpBu12" gives 12.
    const int n = std::stoi(spec + 4);
    const bool hp = spec[0] == 'H';
    for (double fc : {50.0, 1000.0, 15000.0}) {
      std::vector<double> coef(n);
      const double gain = fid_design_coef(coef.data(), n, spec, 48000, fc, 0);
      // 20 log10(1/sqrt(2)) = -3.0103 dB, whatever the order.
      EXPECT_NEAR(20 * std::log10(Magnitude(hp, coef, gain, 48000, fc)), -3.0103, 1e-4) << spec << " " << fc;
      // The high-pass is probed just below half the rate, 24000 Hz, and the low-pass near 0 Hz.
      EXPECT_NEAR(Magnitude(hp, coef, gain, 48000, hp ? 23999.0 : 1.0), 1.0, 1e-3) << spec << " " << fc;
    }
  }
}

TEST(Butterworth, RejectsWhatItCannotDesign) {
  const struct {
    const char* what;
    const char* spec;
    int n;
    double rate, f;
  } cases[] = {
      {"unknown kind", "BpBu4", 4, 48000, 1000},
      {"unknown family", "LpCh4", 4, 48000, 1000},
      {"odd order", "LpBu3", 3, 48000, 1000},
      {"count not the order", "HpBu8", 12, 48000, 1000},
      {"trailing text", "HpBu8x", 8, 48000, 1000},
      {"no order", "HpBu", 8, 48000, 1000},
      {"cut-off 0", "HpBu8", 8, 48000, 0},
      {"negative cut-off", "HpBu8", 8, 48000, -5},
      {"cut-off at half the rate", "LpBu4", 4, 44000, 22000},
      {"cut-off above half the rate", "HpBu12", 12, 32000, 20480},
      {"cut-off not a number", "HpBu8", 8, 48000, std::nan("")},
      {"rate 0", "HpBu8", 8, 0, 1000},
  };
  for (const auto& c : cases) {
    std::vector<double> coef(c.n, 7.0);
    EXPECT_EQ(fid_design_coef(coef.data(), c.n, c.spec, c.rate, c.f, 0), 0.0) << c.what;
    // A refused design must also overwrite the 7s with zeros, for all n values passed in: 12 of
    // them where the text says order 8.
    for (double v : coef) EXPECT_EQ(v, 0.0) << c.what;
  }
  EXPECT_EQ(fid_design_coef(nullptr, 4, "LpBu4", 48000, 1000, 0), 0.0);
  double coef[4] = {7, 7, 7, 7};
  EXPECT_EQ(fid_design_coef(coef, 4, nullptr, 48000, 1000, 0), 0.0);
}

}  // namespace
