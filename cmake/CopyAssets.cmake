# cmake -DSOURCE=assets -DDESTINATION=bin/assets -P CopyAssets.cmake
# Copies the shipped assets except assets/lexicon/, which holds the lexicon's source rules: the built
# "lexicon" file has that name in the output folder and must not be clobbered by a folder.
file(GLOB entries RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(entry IN LISTS entries)
    if(NOT entry STREQUAL "lexicon")
        file(COPY ${SOURCE}/${entry} DESTINATION ${DESTINATION})
    endif()
endforeach()
