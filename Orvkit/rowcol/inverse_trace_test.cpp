#include "rowcol/inverse_trace.h"

#include <gtest/gtest.h>

#include "frame/numeric/matrix_services.h"
#include "frame/records/row_tables.h"

namespace orv {
namespace {

// A = I + J (n x n): A^-1 = I - J / (n + 1), trace n - n / (n + 1). Both
// routes, each side of kGaussJordanLimit; a singular A and a stopped poll
// give false.
TEST(InverseTrace, BothRoutesSingularAndStopped) {
  for (int n : {4, kGaussJordanLimit + 1}) {
    SCOPED_TRACE(n);
    OwnedRows<double> A(n, n, 1.0);
    for (int i = 0; i < n; ++i) A[i][i] = 2.0;
    double trace = 0.0;
    ASSERT_TRUE(InverseTrace(n, A.rows(), &trace));
    EXPECT_NEAR(trace, n - n / (n + 1.0), 1e-9);

    OwnedRows<double> J(n, n, 1.0);
    EXPECT_FALSE(InverseTrace(n, J.rows(), &trace));

    OwnedRows<double> B(n, n, 1.0);
    for (int i = 0; i < n; ++i) B[i][i] = 2.0;
    WorkPoll stops([] { return false; }, 1);
    EXPECT_FALSE(InverseTrace(n, B.rows(), &trace, &stops));
    EXPECT_TRUE(stops.Stopped());
  }
}

}  // namespace
}  // namespace orv
