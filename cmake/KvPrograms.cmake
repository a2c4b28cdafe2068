# How a program of the kit is described, built and installed.
#
# kv_program() describes a program once (see KitPrograms.cmake for the table); its command-line
# help, desktop entry and manual page all take their names and texts from that description.
# kv_add_program() builds a described program and installs it with its manual page, desktop
# entry and icons. A program described but not (yet) built installs nothing.
include(GNUInstallDirs)

set(KV_SHARE_SOURCE_DIR ${CMAKE_SOURCE_DIR}/share)
# Where an installed program finds its help pages, icons and the sample database, relative to
# the prefix; the build tree has the same layout (build/share/kv-winsnmp is the checkout's
# share/), so a program finds it beside its bin/ folder wherever it runs from.
set(KV_SHARE_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/kv-winsnmp)
set(KV_ICON_SIZES 16 24 32 48 64 128)
# The kit's copyright file and changelog, where Debian keeps those of a package.
set(KV_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/doc/kv-winsnmp)

# The file compressed as Debian keeps manual pages and changelogs (gzip -9, no name or time
# stamp, so that the same input always gives the same bytes); its path in out.
function(kv_gzip out source target)
  get_filename_component(name ${source} NAME)
  set(compressed ${CMAKE_BINARY_DIR}/gzip/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gzip
    COMMAND gzip -9 -n -c ${source} > ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing ${name}")
  add_custom_target(${target} ALL DEPENDS ${compressed})
  set(${out} ${compressed} PARENT_SCOPE)
endfunction()

# kv_program(<executable> MODULE <module name> NAME <menu name> SUMMARY <one line>
#            [OPERATOR] [FILES <line>...] [USAGE <synopsis>] [OPTIONS <line>...])
# OPERATOR: the operator starts it (it gets a desktop entry); FILES: what it reads or writes
# beyond the Windows directory and the local database, one "what: where" line each; USAGE and
# OPTIONS: the options it takes beyond --help and --version, as --help shows them.
function(kv_program executable)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OPERATOR" "MODULE;NAME;SUMMARY;USAGE" "FILES;OPTIONS")
  if(NOT arg_MODULE OR NOT arg_NAME OR NOT arg_SUMMARY)
    message(FATAL_ERROR "kv_program(${executable}): MODULE, NAME and SUMMARY are required")
  endif()
  set_property(GLOBAL APPEND PROPERTY KV_PROGRAMS ${executable})
  set_property(GLOBAL PROPERTY KV_PROGRAM_${executable}_MODULE "${arg_MODULE}")
  set_property(GLOBAL PROPERTY KV_PROGRAM_${executable}_NAME "${arg_NAME}")
  set_property(GLOBAL PROPERTY KV_PROGRAM_${executable}_SUMMARY "${arg_SUMMARY}")
  set_property(GLOBAL PROPERTY KV_PROGRAM_${executable}_OPERATOR ${arg_OPERATOR})
  set_property(GLOBAL PROPERTY KV_PROGRAM_${executable}_FILES "${arg_FILES}")
  set_property(GLOBAL PROPERTY KV_PROGRAM_${executable}_USAGE "${arg_USAGE}")
  set_property(GLOBAL PROPERTY KV_PROGRAM_${executable}_OPTIONS "${arg_OPTIONS}")
endfunction()

# Text as a C++ string literal.
function(kv_cxx_literal out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# Writes the C++ form of the table (platform/user/kit_programs.h declares it) to <file>.
function(kv_write_program_table file)
  get_property(programs GLOBAL PROPERTY KV_PROGRAMS)
  set(rows "")
  foreach(program ${programs})
    get_property(module GLOBAL PROPERTY KV_PROGRAM_${program}_MODULE)
    get_property(name GLOBAL PROPERTY KV_PROGRAM_${program}_NAME)
    get_property(summary GLOBAL PROPERTY KV_PROGRAM_${program}_SUMMARY)
    get_property(operator GLOBAL PROPERTY KV_PROGRAM_${program}_OPERATOR)
    get_property(files GLOBAL PROPERTY KV_PROGRAM_${program}_FILES)
    get_property(usage GLOBAL PROPERTY KV_PROGRAM_${program}_USAGE)
    get_property(options GLOBAL PROPERTY KV_PROGRAM_${program}_OPTIONS)
    list(JOIN files "\n" files)
    list(JOIN options "\n" options)
    kv_cxx_literal(module "${module}")
    kv_cxx_literal(name "${name}")
    kv_cxx_literal(summary "${summary}")
    kv_cxx_literal(files "${files}")
    kv_cxx_literal(usage "${usage}")
    kv_cxx_literal(options "${options}")
    if(operator)
      set(operator true)
    else()
      set(operator false)
    endif()
    string(APPEND rows
      "    {\n"
      "        .executable = \"${program}\",\n"
      "        .module = ${module},\n"
      "        .name = ${name},\n"
      "        .summary = ${summary},\n"
      "        .operatorStarts = ${operator},\n"
      "        .files = ${files},\n"
      "        .usage = ${usage},\n"
      "        .options = ${options},\n"
      "    },\n")
  endforeach()
  kv_cxx_literal(version "${PROJECT_VERSION}")
  file(CONFIGURE OUTPUT ${file} CONTENT
"// Written by CMake from cmake/KitPrograms.cmake: edit the table there.
#include \"platform/user/kit_programs.h\"

namespace kv::user {

const char kKitVersion[] = ${version};

const KitProgram kKitPrograms[] = {
${rows}};

const std::size_t kKitProgramCount = sizeof kKitPrograms / sizeof kKitPrograms[0];

} // namespace kv::user
")
endfunction()

# The program's icon in the hicolor sizes, scaled from its icon resource (share/icons/<name>.png)
# by kv_icon_sizes at build time, and installed for the desktop.
function(kv_program_icons executable)
  set(source ${KV_SHARE_SOURCE_DIR}/icons/${executable}.png)
  if(NOT EXISTS ${source})
    message(WARNING "${executable} has no icon share/icons/${executable}.png: "
                    "its menu entry goes without one")
    return()
  endif()
  set(outputs "")
  foreach(size ${KV_ICON_SIZES})
    set(output ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/${executable}.png)
    list(APPEND outputs ${output})
    install(FILES ${output} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    COMMAND kv_icon_sizes ${source} ${CMAKE_BINARY_DIR}/icons/hicolor ${executable} ${KV_ICON_SIZES}
    DEPENDS kv_icon_sizes ${source}
    COMMENT "Scaling the icon of ${executable}")
  add_custom_target(${executable}_icons ALL DEPENDS ${outputs})
endfunction()

# kv_add_program(<executable> <sources>... [LINK <libraries>...])
# Builds a program described with kv_program() and installs it with its manual page
# (share/man/<executable>.1.in), its desktop entry (operator programs) and its icons.
function(kv_add_program executable)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINK")
  get_property(programs GLOBAL PROPERTY KV_PROGRAMS)
  if(NOT executable IN_LIST programs)
    message(FATAL_ERROR "kv_add_program(${executable}): describe it in cmake/KitPrograms.cmake first")
  endif()
  add_executable(${executable} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${executable} PRIVATE ${arg_LINK})
  install(TARGETS ${executable} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY KV_BUILT_PROGRAMS ${executable})

  get_property(KV_PROGRAM_MODULE GLOBAL PROPERTY KV_PROGRAM_${executable}_MODULE)
  get_property(KV_PROGRAM_NAME GLOBAL PROPERTY KV_PROGRAM_${executable}_NAME)
  get_property(KV_PROGRAM_SUMMARY GLOBAL PROPERTY KV_PROGRAM_${executable}_SUMMARY)
  get_property(operator GLOBAL PROPERTY KV_PROGRAM_${executable}_OPERATOR)
  set(KV_PROGRAM ${executable})
  string(TOUPPER ${executable} KV_PROGRAM_UPPER)
  set(KV_VERSION ${PROJECT_VERSION})

  set(page ${CMAKE_BINARY_DIR}/man/${executable}.1)
  configure_file(${KV_SHARE_SOURCE_DIR}/man/${executable}.1.in ${page} @ONLY)
  kv_gzip(compressed_page ${page} ${executable}_manual_page)
  install(FILES ${compressed_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  if(operator)
    set(entry ${CMAKE_BINARY_DIR}/applications/${executable}.desktop)
    configure_file(${KV_SHARE_SOURCE_DIR}/applications/program.desktop.in ${entry} @ONLY)
    install(FILES ${entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  endif()
  kv_program_icons(${executable})
endfunction()

# Installs the kit's shared libraries with their soname (lib<name>.so.<major>) into the kit's
# own library folder: programs find them through the install RUNPATH
# $ORIGIN/../lib/kv-winsnmp, the libraries each other through $ORIGIN (a RUNPATH serves only
# the object that carries it).
function(kv_install_libraries)
  foreach(library ${ARGN})
    set_target_properties(${library} PROPERTIES
      VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${library} LIBRARY DESTINATION ${KV_LIBRARY_INSTALL_DIR} NAMELINK_SKIP)
  endforeach()
endfunction()

# Installs the copyright file as it is and the changelog compressed, into KV_DOC_INSTALL_DIR.
function(kv_install_documents copyright changelog)
  install(FILES ${copyright} DESTINATION ${KV_DOC_INSTALL_DIR})
  kv_gzip(compressed ${CMAKE_SOURCE_DIR}/${changelog} kv_changelog)
  install(FILES ${compressed} DESTINATION ${KV_DOC_INSTALL_DIR})
endfunction()

# Warns about a described program that is built without kv_add_program: it would not be
# installed. Call once, after every program's folder has been added.
function(kv_check_programs)
  get_property(programs GLOBAL PROPERTY KV_PROGRAMS)
  get_property(built GLOBAL PROPERTY KV_BUILT_PROGRAMS)
  foreach(program ${programs})
    if(TARGET ${program} AND NOT program IN_LIST built)
      message(WARNING "${program} is built with add_executable: build it with kv_add_program "
                      "so that it is installed with its manual page and desktop entry")
    endif()
  endforeach()
endfunction()
