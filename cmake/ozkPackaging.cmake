# CPack: two Debian packages from the install components.
#   ozk-assistant  (component "program")  the window, ozk-chat, the bundled service, desktop files
#   libozk-dev     (component "dev")      headers, static libraries, CMake and pkg-config files
#   cpack -G DEB   (in the build folder) writes both.
set(CPACK_PACKAGE_NAME ozk-assistant)
set(CPACK_PACKAGE_VENDOR "The ozk developers")
set(CPACK_PACKAGE_CONTACT "${OZK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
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
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
  "client for OpenAI-style assistants services\n\
 A desktop window (ozk-assistant) and a terminal program (ozk-chat) that talk to a\n\
 service answering the OpenAI-style assistants, responses and chat completions APIs.\n\
 A local service that answers the same API offline is included\n\
 (ozk-assistants-service).")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libozk-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(lDevDepends "libssl-dev")
if(OZK_WITH_AUDIO)
  string(APPEND lDevDepends ", libasound2-dev")
endif()
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${lDevDepends}")
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "C++20 client library for OpenAI-style services (development files)\n\
 Static libraries, headers, CMake package (find_package(ozk)) and pkg-config\n\
 files of the ozk component library: sockets and TLS, HTTP, JSON, the REST\n\
 client of the OpenAI-style API, and the assistant component.")

include(CPack)
