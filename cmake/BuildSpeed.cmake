# How fast the project builds, without changing what is built: a faster linker, and precompiled headers for the
# targets whose units spend most of their time parsing the same Qt, standard library and GoogleTest headers.

include(CheckLinkerFlag)

# The linker: mold, else lld, else the compiler's own. MORPHLANE_LINKER names one (mold, lld, gold) or "default".
set(MORPHLANE_LINKER "auto" CACHE STRING "Linker: auto (mold, then lld, then the compiler's own), mold, lld, gold or default")
set_property(CACHE MORPHLANE_LINKER PROPERTY STRINGS auto mold lld gold default)
if(MORPHLANE_LINKER STREQUAL "auto")
    set(morphlane_linkers mold lld)
elseif(MORPHLANE_LINKER STREQUAL "default")
    set(morphlane_linkers "")
else()
    set(morphlane_linkers ${MORPHLANE_LINKER})
endif()
foreach(linker IN LISTS morphlane_linkers)
    check_linker_flag(CXX "-fuse-ld=${linker}" MORPHLANE_HAVE_LINKER_${linker})
    if(MORPHLANE_HAVE_LINKER_${linker})
        add_link_options("-fuse-ld=${linker}")
        message(STATUS "Linking with ${linker}")
        break()
    elseif(NOT MORPHLANE_LINKER STREQUAL "auto")
        message(FATAL_ERROR "MORPHLANE_LINKER=${MORPHLANE_LINKER}: the compiler cannot link with it")
    endif()
endforeach()

# Precompiled headers. They are on by default in a build without a compiler launcher (CI, a fresh checkout). With
# ccache they stay off unless asked for: ccache caches a unit built against a precompiled header only with
# CCACHE_SLOPPINESS=pch_defines,time_macros, and without it every such unit would be compiled anew.
if(CMAKE_CXX_COMPILER_LAUNCHER)
    set(morphlane_pch_default OFF)
else()
    set(morphlane_pch_default ON)
endif()
option(MORPHLANE_PRECOMPILE_HEADERS "Precompile the headers shared by the Qt libraries and the test programs"
    ${morphlane_pch_default})

set(MORPHLANE_PCH_STD <algorithm> <cmath> <filesystem> <functional> <memory> <optional> <string> <vector>)
set(MORPHLANE_PCH_CORE <QByteArray> <QCoreApplication> <QHash> <QList> <QObject> <QString> <QTimer> <QVariant>)
set(MORPHLANE_PCH_GUI <QColor> <QGuiApplication> <QImage> <QPainter> <QPainterPath>)
set(MORPHLANE_PCH_TEXT <QTextDocument> <QTextCursor> <QTextBlock>)
set(MORPHLANE_PCH_WIDGETS <QApplication> <QWidget>)
set(MORPHLANE_PCH_DBUS <QDBusConnection> <QDBusMessage> <QDBusPendingReply>)
set(MORPHLANE_PCH_QTEST <QTest>)
set(MORPHLANE_PCH_GTEST <gtest/gtest.h>)
set(MORPHLANE_PCH_GMOCK <gtest/gtest.h> <gmock/gmock.h>)

# morphlane_precompile(target GROUP...): the target's C++ units get the standard library headers and those of
# each GROUP above (CORE, GUI, TEXT, WIDGETS, DBUS, QTEST, GTEST, GMOCK), parsed once for the target. Name only
# groups whose libraries the target links.
function(morphlane_precompile target)
    if(NOT MORPHLANE_PRECOMPILE_HEADERS)
        return()
    endif()
    set(headers ${MORPHLANE_PCH_STD})
    foreach(group IN LISTS ARGN)
        if(NOT DEFINED MORPHLANE_PCH_${group})
            message(FATAL_ERROR "morphlane_precompile: no header group ${group}")
        endif()
        list(APPEND headers ${MORPHLANE_PCH_${group}})
    endforeach()
    list(REMOVE_DUPLICATES headers)
    # C units (generated protocol code) get none.
    list(TRANSFORM headers REPLACE "^<(.+)>$" "$<$<COMPILE_LANGUAGE:CXX>:<\\1$<ANGLE-R>>")
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
