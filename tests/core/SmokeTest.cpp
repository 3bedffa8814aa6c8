/*
 * Checks that FormCreate sets SampleSize to 10 and ParamB to 1.
 */
#include <gtest/gtest.h>

#include "engine/GlobUnit.h"

TEST(Engine, FormCreateSetsStartValues) {
  ostrevy::TGlobForm g;
  g.FormCreate();
  EXPECT_EQ(g.SampleSize, 10);
  EXPECT_EQ(g.ParamB, 1.0L);
}
