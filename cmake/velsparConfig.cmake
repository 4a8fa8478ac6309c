# The velspar package: the libraries velspar::foundation, velspar::data,
# velspar::engine (the miner's engine), velspar::engine_polling (the engine
# that polls the interrupt flag, which velspar::spectrum links) and
# velspar::spectrum. Link velspar::engine or velspar::spectrum, not both:
# the two engines define the same functions.
include(CMakeFindDependencyMacro)
find_dependency(Threads)
include(${CMAKE_CURRENT_LIST_DIR}/velsparTargets.cmake)
