#pragma once
// The setups of the commands, for the table in cli/command_line.cpp.
#include "cli/command_line.h"

namespace rarovar::cli {

Runner setup_field(CLI::App& sub);
Runner setup_distance(CLI::App& sub);
Runner setup_batch(CLI::App& sub);
Runner setup_contour(CLI::App& sub);
Runner setup_haat(CLI::App& sub);
Runner setup_profile(CLI::App& sub);
Runner setup_study(CLI::App& sub);
Runner setup_loss(CLI::App& sub);
Runner setup_path(CLI::App& sub);
Runner setup_coverage(CLI::App& sub);

}  // namespace rarovar::cli
