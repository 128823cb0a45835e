# The set-up script itself: what it says before it installs or builds anything.
add_test(NAME build_sh.node_version COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/build_sh_node_test.sh)
# How the test command's stages run on after a failure, run alongside each
# other and are summed up.
add_test(NAME build_sh.stages COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/stages_test.sh)
# What `run` calls before the editor starts, on a built tree, after a failed
# build and on a fresh one, against stand-ins for the tools.
add_test(NAME build_sh.run COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/build_sh_run_test.sh)
