# The shipped assets are copied next to the executables on every build; build steps that generate
# assets (the lexicon, for one) write into the same folder and add themselves to tavimo_assets.
add_custom_target(tavimo_assets ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/assets -DDESTINATION=${TAVIMO_ASSETS_OUT}
            -P ${CMAKE_SOURCE_DIR}/cmake/CopyAssets.cmake
    COMMENT "Copying assets")
