// The precompiled header's owner (cmake/PrecompiledHeaders.cmake) needs one source to compile.
