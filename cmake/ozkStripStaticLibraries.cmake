# CPack pre-build script: the static libraries of the packages lose their debug information, as
# Debian's own -dev packages ship them (the build tree and `cmake --install` keep it).
file(GLOB_RECURSE lArchives "${CPACK_TEMPORARY_DIRECTORY}/*.a")
foreach(lArchive IN LISTS lArchives)
  execute_process(COMMAND ${CPACK_OZK_STRIP} --strip-debug --remove-section=.comment
    --remove-section=.note --enable-deterministic-archives ${lArchive}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
