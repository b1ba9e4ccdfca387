// Helpers shared by the tests: running the program on strings, reading the
// response, and plain reference computations that do not use qel::Matrix.
#pragma once

#include "json.h"
#include "tarnix.h"
#include "test_support/test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qel::testing {

using Grid = std::vector<std::vector<double>>;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

inline Outcome RunWith(std::vector<std::string> args, const std::string& stdinText = "") {
  args.insert(args.begin(), "tarnwick");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::istringstream in(stdinText);
  std::ostringstream out, err;
  Outcome o;
  o.status = RunTarnwick(static_cast<int>(argv.size()), argv.data(), in, out, err);
  o.out = out.str();
  o.err = err.str();
  return o;
}

// Sets a request's layout on an optimiser and derives it, as the driver does.
inline void Configure(tarnix& t, std::vector<int> strata, std::vector<int> plotsize, int numplots,
                      std::vector<int> levels, const Terms& terms = {}, double sigmasqblock = 1.0) {
  t.strata = std::move(strata);
  t.plotsize = std::move(plotsize);
  t.numplots = numplots;
  t.levels = std::move(levels);
  t.sigmasqerror = 1.0;
  t.sigmasqblock = sigmasqblock;
  t.modelmatrix.resize(boost::extents[terms.size()][terms.empty() ? 0 : terms[0].size()]);
  for (std::size_t r = 0; r < terms.size(); ++r)
    for (std::size_t c = 0; c < terms[r].size(); ++c) t.modelmatrix[r][c] = terms[r][c];
  t.DeriveLayout();
}

using ::testfiles::FileExists;
using ::testfiles::ReadFile;
using ::testfiles::TempDir;
using ::testfiles::WriteFile;

// Runs an inline request that writes its response to a file and returns the
// parsed response (the process status must be 0).
inline rapidjson::Document Respond(const std::string& request) {
  TempDir dir;
  std::string withFile = request;
  withFile.insert(withFile.rfind('}'), ",\"jsonfilepath\":\"" + dir / "r.json" + "\"");
  const Outcome o = RunWith({"-j", withFile});
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  rapidjson::Document d;
  d.Parse(ReadFile(dir / "r.json").c_str());
  EXPECT_FALSE(d.HasParseError());
  return d;
}

inline Grid GridOf(const rapidjson::Value& m) {
  const int rows = m["rows"].GetInt(), columns = m["columns"].GetInt();
  Grid g(rows, std::vector<double>(columns));
  const auto& data = m["data"];
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) g[i][j] = data[i * columns + j].GetDouble();
  return g;
}

inline Grid GridOf(const Matrix& m) {
  Grid g(m.Rows(), std::vector<double>(m.Columns()));
  for (int i = 0; i < m.Rows(); ++i)
    for (int j = 0; j < m.Columns(); ++j) g[i][j] = m(i, j);
  return g;
}

inline Grid Transposed(const Grid& a) {
  Grid t(a.empty() ? 0 : a[0].size(), std::vector<double>(a.size()));
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < a[i].size(); ++j) t[j][i] = a[i][j];
  return t;
}

inline Grid Product(const Grid& a, const Grid& b) {
  Grid c(a.size(), std::vector<double>(b.empty() ? 0 : b[0].size(), 0.0));
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t k = 0; k < b.size(); ++k)
      for (std::size_t j = 0; j < c[i].size(); ++j) c[i][j] += a[i][k] * b[k][j];
  return c;
}

// Gauss-Jordan with full pivoting; returns the determinant and, when asked,
// the inverse.
inline double Det(Grid a, Grid* inverse = nullptr) {
  const std::size_t n = a.size();
  Grid inv(n, std::vector<double>(n, 0.0));
  for (std::size_t i = 0; i < n; ++i) inv[i][i] = 1.0;
  double det = 1.0;
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t p = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    if (a[p][c] == 0.0) return 0.0;
    if (p != c) {
      std::swap(a[p], a[c]);
      std::swap(inv[p], inv[c]);
      det = -det;
    }
    const double pivot = a[c][c];
    det *= pivot;
    for (std::size_t j = 0; j < n; ++j) {
      a[c][j] /= pivot;
      inv[c][j] /= pivot;
    }
    for (std::size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      const double factor = a[r][c];
      for (std::size_t j = 0; j < n; ++j) {
        a[r][j] -= factor * a[c][j];
        inv[r][j] -= factor * inv[c][j];
      }
    }
  }
  if (inverse) *inverse = inv;
  return det;
}

// V^-1 for n runs in consecutive blocks of k: block-diagonal, each block
// (1/s2e)(I - s2b/(s2e + k s2b) J).
inline Grid BlockInverseCovariance(int n, int k, double s2e, double s2b) {
  Grid w(n, std::vector<double>(n, 0.0));
  const double shrink = s2b / (s2e + k * s2b);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (i / k == j / k) w[i][j] = ((i == j ? 1.0 : 0.0) - shrink) / s2e;
  return w;
}

// X' V^-1 X for consecutive blocks of k runs.
inline Grid Information(const Grid& x, int k, double s2e, double s2b) {
  return Product(Transposed(x), Product(BlockInverseCovariance(static_cast<int>(x.size()), k, s2e, s2b), x));
}

// X'PX with P the projection orthogonal to the columns of F (F empty: the
// centring I - J/n).
inline Grid ProjectedInformation(const Grid& x, const Grid& f = {}) {
  const std::size_t n = x.size();
  Grid residual = x;
  if (f.empty()) {
    for (std::size_t j = 0; j < (n ? x[0].size() : 0); ++j) {
      double mean = 0.0;
      for (std::size_t i = 0; i < n; ++i) mean += x[i][j];
      mean /= n;
      for (std::size_t i = 0; i < n; ++i) residual[i][j] -= mean;
    }
  } else {
    Grid ftfInverse;
    Det(Product(Transposed(f), f), &ftfInverse);
    const Grid coefficients = Product(ftfInverse, Product(Transposed(f), x));
    const Grid fitted = Product(f, coefficients);
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < x[i].size(); ++j) residual[i][j] -= fitted[i][j];
  }
  return Product(Transposed(residual), residual);
}

}  // namespace qel::testing
