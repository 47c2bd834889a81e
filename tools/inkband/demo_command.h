// `inkband demo [-o DIR]`: prints the built-in test chart with the default
// settings, inspects the stream, and writes demo.prn, demo-preview.png (the
// inks as they would look on paper) and demo-chart.png (the chart itself,
// at the preview's scale) into DIR.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace inkband::tool {

inline constexpr int kDemoPreviewShrink = 4;

struct DemoOptions {
  std::string directory = "out";
};

void AddDemoCommand(CLI::App& app, DemoOptions& options);
void RunDemo(const DemoOptions& options);

}  // namespace inkband::tool
