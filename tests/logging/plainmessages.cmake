cmake_minimum_required(VERSION 3.19)
# Every message of the library goes through one of its categories (sorvane_debug.h), so that an
# application can filter the library's messages as a whole: none through Qt's plain qWarning(),
# qDebug(), qInfo() or qCritical().
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(faults)
foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "(^|[^A-Za-z_])q(Warning|Debug|Info|Critical)\\(")
    foreach(line IN LISTS lines)
        file(RELATIVE_PATH relative ${SOURCE_DIR} ${source})
        string(STRIP "${line}" line)
        list(APPEND faults "${relative}: ${line}")
    endforeach()
endforeach()
if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "messages outside the library's categories:\n  ${text}")
endif()
