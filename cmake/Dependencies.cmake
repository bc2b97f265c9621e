find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network DBus Svg Test Concurrent)
find_package(QCoro6 0.8 REQUIRED COMPONENTS Core Network DBus)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(llama REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms xcb-xtest xcb-xinput xcb-xfixes)
# Only tests link this: they record what the program asks of the X server (RECORD extension).
pkg_check_modules(XCB_RECORD REQUIRED IMPORTED_TARGET xcb-record)
pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2 gobject-2.0 glib-2.0)
pkg_check_modules(CANBERRA REQUIRED IMPORTED_TARGET libcanberra)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)

# Debian ships CLD2 without a pkg-config file or CMake package.
find_path(CLD2_INCLUDE_DIR cld2/public/compact_lang_det.h REQUIRED)
find_library(CLD2_LIBRARY NAMES cld2 REQUIRED)
add_library(cld2::cld2 UNKNOWN IMPORTED)
set_target_properties(cld2::cld2 PROPERTIES
    IMPORTED_LOCATION "${CLD2_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${CLD2_INCLUDE_DIR}")

find_program(LLAMA_SERVER_EXECUTABLE llama-server HINTS "${llama_DIR}/../../../bin" REQUIRED)
find_program(LLAMA_QUANTIZE_EXECUTABLE llama-quantize HINTS "${llama_DIR}/../../../bin" REQUIRED)
get_filename_component(SCRIVLET_LLAMA_PREFIX "${llama_DIR}/../../.." ABSOLUTE)
set(SCRIVLET_LLAMA_VOCAB "${SCRIVLET_LLAMA_PREFIX}/share/llama/vocab/ggml-vocab-llama-spm.gguf")
