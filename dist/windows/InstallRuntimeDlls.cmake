# Run at install time: installs into QUORVAN_DLL_DESTINATION the DLLs of Qt and of the compiler's runtime that the
# programs and plugins in QUORVAN_DLL_USERS load, directly or through one another, taken from QUORVAN_DLL_FOLDERS;
# stripped with QUORVAN_STRIP when the install strips.
#
# CMake reads the imports, but names them in lower case (Windows ignores case) and so, on a case-sensitive file
# system, finds no file for qt6core.dll when the file is Qt6Core.dll. The names are looked up here in any case.

foreach(folder IN LISTS QUORVAN_DLL_FOLDERS)
    file(GLOB dlls ${folder}/*.dll)
    foreach(dll IN LISTS dlls)
        cmake_path(GET dll FILENAME name)
        string(TOLOWER ${name} name)
        if(NOT DEFINED dll_${name}) # the first folder that has it, as in the list
            set(dll_${name} ${dll})
        endif()
    endforeach()
endforeach()

set(gathered)
set(unread ${QUORVAN_DLL_USERS})
while(unread)
    # Everything else they import is Windows' own.
    file(GET_RUNTIME_DEPENDENCIES LIBRARIES ${unread}
         PRE_INCLUDE_REGEXES "^qt6" "^lib(gcc_s|stdc\\+\\+|winpthread)"
         PRE_EXCLUDE_REGEXES "."
         RESOLVED_DEPENDENCIES_VAR found UNRESOLVED_DEPENDENCIES_VAR names)
    foreach(path IN LISTS found)
        cmake_path(GET path FILENAME name)
        string(TOLOWER ${name} name)
        list(APPEND names ${name})
    endforeach()
    set(unread)
    foreach(name IN LISTS names)
        if(NOT DEFINED dll_${name})
            message(FATAL_ERROR "${name}, which the programs load, is in none of: ${QUORVAN_DLL_FOLDERS}")
        endif()
        list(FIND gathered ${dll_${name}} index)
        if(index EQUAL -1)
            list(APPEND gathered ${dll_${name}})
            list(APPEND unread ${dll_${name}})
        endif()
    endforeach()
endwhile()

file(INSTALL ${gathered} DESTINATION ${QUORVAN_DLL_DESTINATION})
if(CMAKE_INSTALL_DO_STRIP)
    foreach(dll IN LISTS gathered)
        cmake_path(GET dll FILENAME name)
        execute_process(COMMAND ${QUORVAN_STRIP} --strip-unneeded ${QUORVAN_DLL_DESTINATION}/${name}
                        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
endif()
