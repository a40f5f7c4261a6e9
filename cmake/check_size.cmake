# Fails the build when FILE reaches LIMIT bytes: the show package of a .scr
# starts at that offset, so the engine must end before it.
file(SIZE "${FILE}" size)
if(size GREATER_EQUAL LIMIT)
  message(FATAL_ERROR "${FILE} is ${size} bytes; the engine must stay below ${LIMIT} bytes")
endif()
message(STATUS "engine size: ${size} bytes (limit ${LIMIT})")
