#include "blocks/nonres_block_design.h"

#include <algorithm>
#include <cmath>

#include "blocks/block_services.h"
#include "frame/count_services.h"

namespace orv {
namespace {

constexpr double kSmallScale = 1e-7;
// An update denominator this small means the new C + J is (nearly) singular.
constexpr double kDisconnecting = 0.01;

bool Qualifies(int** design, const BlockInterchange& m) {
  return m.block1 != m.block2 && design[m.pos1][m.block1] != design[m.pos2][m.block2];
}

// The treatments of blocks b1 and b2, each once.
void CollectSupport(int k, int b1, int b2, int** design, InterchangeWork* w) {
  for (int t : w->support) w->inSupport[t] = 0;
  w->support.clear();
  for (int blk : {b1, b2}) {
    for (int p = 0; p < k; ++p) {
      const int t = design[p][blk];
      if (!w->inSupport[t]) {
        w->inSupport[t] = 1;
        w->support.push_back(t);
      }
    }
  }
}

// Y[e] := M z_e for the columns given; M is symmetric, so its rows of the
// support treatments are summed.
void MultiplySupport(int v, double** M, InterchangeWork* w, const int columns[], int count) {
  for (int e = 0; e < count; ++e) std::fill(w->Y[e].begin(), w->Y[e].begin() + v, 0.0);
  for (int t : w->support) {
    const double* m = M[t];
    for (int e = 0; e < count; ++e) {
      const double z = w->Z[t][columns[e]];
      double* y = w->Y[e].data();
      for (int i = 0; i < v; ++i) y[i] += z * m[i];
    }
  }
}

double SupportDot(const InterchangeWork& w, int column, const std::vector<double>& y) {
  double sum = 0.0;
  for (int t : w.support) sum += w.Z[t][column] * y[t];
  return sum;
}

double Dot(int v, const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0.0;
  for (int i = 0; i < v; ++i) sum += a[i] * b[i];
  return sum;
}

double Trace(int v, double** M) {
  double sum = 0.0;
  for (int i = 0; i < v; ++i) sum += M[i][i];
  return sum;
}

}  // namespace

void AdvanceBlockWalk(int k, int b, BlockInterchange* m) {
  if (m->pos2 < k - 1) {
    m->pos2 += 1;
  } else if (m->pos1 < k - 1) {
    m->pos1 += 1;
    m->pos2 = m->pos1;
  } else if (m->block2 < b - 1) {
    m->block2 += 1;
    m->pos1 = m->pos2 = 0;
  } else if (m->block1 < b - 1) {
    m->block1 += 1;
    m->block2 = m->block1;
    m->pos1 = m->pos2 = 0;
  } else {
    m->pos1 = m->block1 = m->block2 = 0;
    m->pos2 = 1;
  }
}

void InterchangeTreatments(int k, int b, int** design, int** groupLayout, bool systematic,
                           BlockInterchange* move) {
  BlockInterchange& m = *move;
  if (systematic) {
    do {
      AdvanceBlockWalk(k, b, &m);
    } while (!Qualifies(design, m));
  } else {
    m.pos1 = RandomIndex(k);
    m.block1 = RandomIndex(b);
    do {
      m.pos2 = RandomIndex(k);
      m.block2 = RandomIndex(b);
    } while (!Qualifies(design, m));
  }
  m.t1 = design[m.pos1][m.block1];
  m.t2 = design[m.pos2][m.block2];
  m.g1 = groupLayout ? groupLayout[m.pos1][m.block1] : 0;
  m.g2 = groupLayout ? groupLayout[m.pos2][m.block2] : 0;
}

void ApplyInterchange(const BlockInterchange& m, int** design, int** groupLayout, double** N) {
  design[m.pos2][m.block2] = m.t1;
  design[m.pos1][m.block1] = m.t2;
  N[m.t1][m.block1] -= 1.0;
  N[m.t2][m.block2] -= 1.0;
  N[m.t1][m.block2] += 1.0;
  N[m.t2][m.block1] += 1.0;
  if (groupLayout) {
    groupLayout[m.pos2][m.block2] = m.g1;
    groupLayout[m.pos1][m.block1] = m.g2;
  }
}

InterchangeWork::InterchangeWork(int v) : Z(v, 2), inSupport(v, 0) {
  Y[0].assign(v, 0.0);
  Y[1].assign(v, 0.0);
}

bool EvaluateInterchange(int v, int k, int r, const BlockInterchange& move, int** design,
                         double** N, double** M, InterchangeWork* work, double* value) {
  InterchangeWork& w = *work;
  int t1 = 0, t2 = 0, count = 0;
  InterchangeVector(v, k, move.pos1, move.pos2, move.block1, move.block2, design, w.lambda,
                    w.Z.get(), &t1, &t2, N, &count);
  w.rank = 0;
  if (move.block1 == move.block2 || count == 0) return false;
  CollectSupport(k, move.block1, move.block2, design, &w);

  double quadratic = 0.0;  // sum_i Y_i' W Y_i
  if (count == 2) {
    const int columns[2] = {0, 1};
    MultiplySupport(v, M, &w, columns, 2);
    const double off = -SupportDot(w, 0, w.Y[1]);
    const double a = 1.0 / w.lambda[0] - SupportDot(w, 0, w.Y[0]);
    const double d = 1.0 / w.lambda[1] - SupportDot(w, 1, w.Y[1]);
    const double det = a * d - off * off;
    if (std::fabs(det) <= kDisconnecting) return false;
    w.W[0][0] = d / det;
    w.W[1][1] = a / det;
    w.W[0][1] = w.W[1][0] = -off / det;
    quadratic = w.W[0][0] * Dot(v, w.Y[0], w.Y[0]) + 2.0 * w.W[0][1] * Dot(v, w.Y[0], w.Y[1]) +
                w.W[1][1] * Dot(v, w.Y[1], w.Y[1]);
    w.rank = 2;
  } else {
    // The one vector kept: column 0, or column 1 when lambda_0 is the small one.
    const int column = std::fabs(w.lambda[0]) > kSmallScale ? 0 : 1;
    const int columns[1] = {column};
    MultiplySupport(v, M, &w, columns, 1);
    const double s = 1.0 / w.lambda[column] - SupportDot(w, column, w.Y[0]);
    if (std::fabs(s) <= kDisconnecting) return false;
    w.W[0][0] = 1.0 / s;
    quadratic = w.W[0][0] * Dot(v, w.Y[0], w.Y[0]);
    w.rank = 1;
  }
  *value = r * (-1.0 / v + quadratic + Trace(v, M));
  return true;
}

void UpdateInverse(int v, const InterchangeWork& w, double** M) {
  if (w.rank == 0) return;
  const double* y0 = w.Y[0].data();
  const double* y1 = w.Y[1].data();
  for (int i = 0; i < v; ++i) {
    // Row i of Y W: (a, c) with M_ij += a Y0[j] + c Y1[j].
    double a = w.W[0][0] * y0[i];
    double c = 0.0;
    if (w.rank == 2) {
      a += w.W[1][0] * y1[i];
      c = w.W[0][1] * y0[i] + w.W[1][1] * y1[i];
    }
    double* row = M[i];
    for (int j = i; j < v; ++j) row[j] += a * y0[j] + c * y1[j];
  }
  for (int i = 0; i < v; ++i) {
    for (int j = i + 1; j < v; ++j) M[j][i] = M[i][j];
  }
}

}  // namespace orv
