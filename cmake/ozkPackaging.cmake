# CPack: two Debian packages from the install components.
#   ozk-assistant  (component "program")  the window, ozk-chat, the bundled service, desktop files
#   libozk-dev     (component "dev")      headers, static libraries, CMake and pkg-config files
#   cpack -G DEB   (in the build folder) writes both.
set(CPACK_PACKAGE_NAME ozk-assistant)
set(CPACK_PACKAGE_VENDOR "The ozk developers")
set(CPACK_PACKAGE_CONTACT "${OZK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# No common summary: each package's own description starts with its synopsis.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OZK_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/ozkStripStaticLibraries.cmake)
set(CPACK_GENERATOR DEB)
set(CPACK_COMPONENTS_ALL program dev)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${OZK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME ozk-assistant)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "python3")
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
  "client for OpenAI-style assistants services\n\
A desktop window (ozk-assistant) and a terminal program (ozk-chat) that\n\
talk to a service answering the OpenAI-style assistants, responses and\n\
chat completions APIs. A local service that answers the same API\n\
offline is included (ozk-assistants-service).")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libozk-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(lDevDepends "libssl-dev")
if(OZK_WITH_AUDIO)
  string(APPEND lDevDepends ", libasound2-dev")
endif()
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${lDevDepends}")
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "C++20 client library for OpenAI-style services (development files)\n\
Static libraries, headers, CMake package (find_package(ozk)) and\n\
pkg-config files of the ozk component library: sockets and TLS, HTTP,\n\
JSON, the REST client of the OpenAI-style API, and the assistant\n\
component.")

include(CPack)
