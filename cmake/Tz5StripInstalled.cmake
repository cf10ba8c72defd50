# Install step, after every file is in place: strips the installed programs and plug-in
# libraries (as Debian's dh_strip does), so neither `cmake --install` nor the package ships
# symbol tables. The build folder's copies keep theirs. TZ5_STRIP is the strip program.
if(NOT TZ5_STRIP)
    message(FATAL_ERROR "no strip program: installed binaries must be stripped")
endif()
# The manifest lists destinations without DESTDIR (CPack stages the package through DESTDIR).
foreach(installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    set(file "$ENV{DESTDIR}${installed}")
    if(file MATCHES "\\.so$")
        set(options --strip-unneeded)
    elseif(file MATCHES "/bin/[^/]+$")
        set(options)
    else()
        continue()
    endif()
    execute_process(COMMAND "${TZ5_STRIP}" --remove-section=.comment --remove-section=.note ${options} "${file}"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "could not strip ${file}")
    endif()
endforeach()
