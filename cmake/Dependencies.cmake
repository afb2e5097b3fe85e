# Every library the project builds against, all from Debian packages (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(VIPS REQUIRED IMPORTED_TARGET vips-cpp)
pkg_check_modules(QPDF REQUIRED IMPORTED_TARGET libqpdf)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
# qpdf's headers warn unless told that the code uses std::shared_ptr only.
set_property(TARGET PkgConfig::QPDF APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS POINTERHOLDER_TRANSITION=4)
pkg_check_modules(POPPLER_CPP REQUIRED IMPORTED_TARGET poppler-cpp)
# poppler's own renderer, which can stop a page that draws too long (Debian: libpoppler-private-dev).
pkg_check_modules(POPPLER REQUIRED IMPORTED_TARGET poppler)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(GSF REQUIRED IMPORTED_TARGET libgsf-1)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
    libavformat libavcodec libavutil libswresample libswscale libavfilter)

# X11 platform layer: XInput2 raw events, key grabs and XTest, requests on Qt's own connection (xcb); event
# sounds of the desktop's sound theme.
pkg_check_modules(X11_INPUT REQUIRED IMPORTED_TARGET x11 xi xtst xfixes xcb)
pkg_check_modules(CANBERRA REQUIRED IMPORTED_TARGET libcanberra)
# Wayland desktops: GNOME's keyboard settings (GSettings) and key symbol names.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(XKBCOMMON REQUIRED IMPORTED_TARGET xkbcommon)
# Wayland sessions: our own client connection, with protocol code generated from the XML in
# src/platform/wayland/protocols; the pointer's arrow over our own surfaces from the user's cursor theme.
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_check_modules(WAYLAND_CURSOR REQUIRED IMPORTED_TARGET wayland-cursor)
pkg_check_modules(XKBCOMMON REQUIRED IMPORTED_TARGET xkbcommon)
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network DBus Test)

if(MORPHLANE_BUILD_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()
