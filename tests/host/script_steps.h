// What the host tests play: a script's text parsed and expanded into steps, each refusal a
// test failure with its reason (and then no steps).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/script.h"

namespace host_test {

inline script::Script Steps(const std::string& text) {
  std::string error;
  auto commands = script::Parse(text, "t", error);
  EXPECT_TRUE(commands) << error;
  auto steps = script::Expand(commands.value_or(std::vector<script::Command>{}), "t", error);
  EXPECT_TRUE(steps) << error;
  return steps.value_or(script::Script{});
}

}  // namespace host_test
