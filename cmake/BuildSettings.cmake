# One place for the language level, warnings and sanitizers; every target links it.
add_library(yd_build_settings INTERFACE)
target_compile_features(yd_build_settings INTERFACE cxx_std_20)
if(MSVC)
    # The sources hold Chinese text in UTF-8 without a byte-order mark.
    target_compile_options(yd_build_settings INTERFACE /W4 /utf-8 /permissive- /Zc:__cplusplus)
else()
    target_compile_options(yd_build_settings INTERFACE
        -Wall -Wextra -Wpedantic -Wold-style-cast -Wshadow)
endif()
target_compile_definitions(yd_build_settings INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_DISABLE_DEPRECATED_UP_TO=0x060400
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER)
if(YD_WERROR)
    target_compile_options(yd_build_settings INTERFACE $<IF:$<CXX_COMPILER_ID:MSVC>,/WX,-Werror>)
endif()
if(YD_SANITIZE)
    target_compile_options(yd_build_settings INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(yd_build_settings INTERFACE -fsanitize=address,undefined)
endif()
if(YD_FUZZ)
    # Instrument the libraries for coverage; only the fuzz targets link the libFuzzer main.
    target_compile_options(yd_build_settings INTERFACE -fsanitize=fuzzer-no-link)
endif()
