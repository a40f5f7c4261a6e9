# The clip decoder's table of sizes and pixel formats under valgrind: the
# scaler is FFmpeg's own code, which AddressSanitizer does not see, so a
# write past the frame buffer shows only here (its vector code reads
# samples it leaves unset, so only reads and writes outside a block count).
# One test per pixel format.
find_program(ZEMBRA_VALGRIND valgrind)
if(ZEMBRA_VALGRIND AND TARGET platform_tests AND NOT ZEMBRA_SANITIZE)
  foreach(_format yuv420p yuvj420p yuv422p yuv444p rgb24 pal8 nv12 yuv420p10le)
    add_test(NAME clip_table_valgrind.${_format}
             COMMAND ${ZEMBRA_VALGRIND} -q --error-exitcode=99 --undef-value-errors=no $<TARGET_FILE:platform_tests>
                     --gtest_filter=PixelFormats/ClipTable.*/${_format})
    set_tests_properties(clip_table_valgrind.${_format} PROPERTIES TIMEOUT 300)
  endforeach()
endif()
