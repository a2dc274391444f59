# The floors of src/ include downwards only: app, then ui, then the core (every other folder, the
# command-line program's included). A file of src/ui that includes "app/...", or a file of the core
# that includes "app/..." or "ui/...", is listed and the check fails.
#
#     cmake -DSOURCE_DIR=<the src folder> -P check-include-floors.cmake
file(GLOB floors LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(wrong)
foreach(floor ${floors})
    if(NOT IS_DIRECTORY ${SOURCE_DIR}/${floor} OR floor STREQUAL "app")
        continue()
    endif()
    if(floor STREQUAL "ui")
        set(above "app")
    else()
        set(above "app|ui")
    endif()
    file(GLOB_RECURSE files ${SOURCE_DIR}/${floor}/*)
    foreach(file ${files})
        # A path that climbs out of the folder first ("../app/") is the same include.
        file(STRINGS ${file} lines
             REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](\\.\\./)*(${above})/")
        foreach(line ${lines})
            file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
            string(STRIP "${line}" line)
            string(APPEND wrong "\n  src/${rel}: ${line}")
        endforeach()
    endforeach()
endforeach()
if(wrong)
    message(FATAL_ERROR "Includes that run back up (app -> ui -> core):${wrong}")
endif()
