# Build-time savings for the Windows cross-build, which CI compiles from
# scratch on every run (no compiler cache there). Most of the time of each
# translation unit goes into parsing the same Qt headers, so:
#   - each group of targets that sees the same Qt modules with the same
#     optimisation shares one precompiled header, compiled once by the
#     group's first target (the usage requirements that reach a header, such
#     as QT_WIDGETS_LIB or QT_TESTCASE_BUILDDIR, are then the same for all,
#     and the compiler accepts the header for every member);
#   - the code that only the tests run (tests/, the fixture workbook writer)
#     is compiled with -O1; the program and its libraries keep the Release
#     flags they ship with.
# The Linux build is not touched: there the compiler cache and the debug
# flags of the developers' builds matter more.

# The Qt modules (Core, Gui, Widgets, Test) whose usage requirements reach
# the compilation of TARGET, through its own link libraries and the public
# ones of the project's libraries.
function(_wifv_qt_modules target out_var)
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue "")
  endif()
  set(seen "")
  set(modules "")
  while(queue)
    list(POP_FRONT queue lib)
    if(lib IN_LIST seen OR lib MATCHES "^\\$<LINK_ONLY:")
      continue()
    endif()
    list(APPEND seen "${lib}")
    if(lib MATCHES "^Qt6?::(Core|Gui|Widgets|Test)$")
      list(APPEND modules ${CMAKE_MATCH_1})
      if(CMAKE_MATCH_1 STREQUAL "Widgets")
        list(APPEND modules Gui)
      endif()
    elseif(TARGET "${lib}")
      get_target_property(imported "${lib}" IMPORTED)
      if(NOT imported)
        get_target_property(interface "${lib}" INTERFACE_LINK_LIBRARIES)
        if(interface)
          list(APPEND queue ${interface})
        endif()
      endif()
    endif()
  endwhile()
  list(REMOVE_DUPLICATES modules)
  list(SORT modules)
  set(${out_var} "${modules}" PARENT_SCOPE)
endfunction()

# Every library and executable defined in DIR and the folders below it.
function(_wifv_build_targets dir out_var)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  set(result "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
      list(APPEND result ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _wifv_build_targets("${subdir}" more)
    list(APPEND result ${more})
  endforeach()
  set(${out_var} "${result}" PARENT_SCOPE)
endfunction()

function(wifv_windows_build_savings)
  _wifv_build_targets("${PROJECT_SOURCE_DIR}" targets)
  set(test_folders "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/scripts/samples")
  set(groups "")
  foreach(target IN LISTS targets)
    get_target_property(source_dir ${target} SOURCE_DIR)

    set(test_only FALSE)
    foreach(folder IN LISTS test_folders)
      if(source_dir STREQUAL folder OR source_dir MATCHES "^${folder}/")
        set(test_only TRUE)
      endif()
    endforeach()
    if(test_only)
      target_compile_options(${target} PRIVATE -O1)
    endif()

    # Code that sees no Qt (the fixture workbook writer) keeps its own
    # includes; so does the program's executable, whose Windows entry point
    # (QT_NEEDS_QMAIN) would not match any other target's header.
    _wifv_qt_modules(${target} modules)
    get_target_property(gui_executable ${target} WIN32_EXECUTABLE)
    if(NOT modules OR gui_executable)
      continue()
    endif()
    # QtTest's headers read QT_TESTCASE_BUILDDIR and QT_TESTCASE_SOURCEDIR,
    # which name the target's folders: those groups are one folder's.
    set(group "${test_only}_${modules}")
    if("Test" IN_LIST modules)
      string(APPEND group "_${source_dir}")
    endif()
    string(MAKE_C_IDENTIFIER "${group}" group)
    if(NOT group IN_LIST groups)
      list(APPEND groups ${group})
      set(_members_${group} "")
      set(_modules_${group} "${modules}")
    endif()
    list(APPEND _members_${group} ${target})
  endforeach()

  foreach(group IN LISTS groups)
    # The header is compiled by a member with no definitions of its own: the
    # compiler refuses a header for a file that lacks a macro the header was
    # compiled with, but takes it with extra macros the header never reads.
    set(owner "")
    foreach(target IN LISTS _members_${group})
      get_target_property(definitions ${target} COMPILE_DEFINITIONS)
      if(NOT definitions)
        set(owner ${target})
        break()
      endif()
    endforeach()
    if(NOT owner)
      continue()
    endif()
    # The headers most sources include; a logic library (no widgets) gets
    # only the Core ones.
    set(modules "${_modules_${group}}")
    set(headers <algorithm> <functional> <memory> <optional> <string> <vector> <QByteArray> <QDate>
                <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QString> <QStringList> <QTemporaryDir>)
    if("Widgets" IN_LIST modules)
      list(APPEND headers <QApplication> <QDialog> <QLabel> <QLineEdit> <QMessageBox> <QPlainTextEdit>
           <QPushButton> <QTableView> <QWidget>)
    endif()
    if("Test" IN_LIST modules)
      list(APPEND headers <QTest>)
    endif()
    target_precompile_headers(${owner} PRIVATE ${headers})
    foreach(target IN LISTS _members_${group})
      if(NOT target STREQUAL owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
      endif()
    endforeach()
  endforeach()
endfunction()
