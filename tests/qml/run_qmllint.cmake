# SPDX-FileCopyrightText: 2024-2026 Lumeno
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs qmllint over the module's QML files with the module's own types, as
# its lumeno_qml_qmllint target does, and fails on any warning (qmllint's
# exit code) or on an unused import.
# MODULES is the folder that holds the built module (its qmldir and
# qmltypes), so that `import LumenoAvmesh` resolves in every file.
#   cmake -DQMLLINT=… -DQTPATHS=… -DFILES=a|b -DRESOURCES=x.qrc|y.qrc -DMODULES=… -DWORKDIR=… -P run_qmllint.cmake
foreach(var QMLLINT QTPATHS FILES RESOURCES MODULES WORKDIR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "run_qmllint: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND ${QTPATHS} --query QT_INSTALL_QML
                OUTPUT_VARIABLE qt_qml_dir OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "|" ";" files "${FILES}")
string(REPLACE "|" ";" resources "${RESOURCES}")
set(resource_args)
foreach(qrc IN LISTS resources)
  list(APPEND resource_args --resource ${qrc})
endforeach()
list(LENGTH files count)

execute_process(COMMAND ${QMLLINT} --bare -I ${qt_qml_dir} -I ${MODULES} ${resource_args} --unused-imports warning ${files}
                WORKING_DIRECTORY ${WORKDIR}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "qmllint: warnings in the QML module (above); ${count} files checked")
endif()
message(STATUS "qmllint: ${count} files, no warnings")
