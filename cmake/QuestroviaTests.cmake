# Test code is compiled without optimisation whatever the build type: the programs' own libraries
# keep theirs, the suites build in less than half the time (the GoogleTest tables cost the
# optimiser dearly), and what a test does is no faster for being optimised.
add_compile_options(-O0)
# The suites' shared headers are named from the test tree's root ("support/ScratchDir.h"), as the
# programs' own are from src/.
include_directories(${PROJECT_SOURCE_DIR}/tests)
