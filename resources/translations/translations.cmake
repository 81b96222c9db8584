# The station's translations. English is the source language; each .ts file
# here is compiled to a .qm file by lrelease at build time (the .qm files are
# never kept in the sources) and embedded in the widget library under
# :/translations/, where the station loads the one its locale asks for.
find_package(Qt5 REQUIRED COMPONENTS LinguistTools)

set(VELA_TRANSLATION_SOURCES ${CMAKE_CURRENT_LIST_DIR}/veladisplay_zh_CN.ts)
set(VELA_TRANSLATIONS_DIR ${PROJECT_BINARY_DIR}/translations)
set_source_files_properties(${VELA_TRANSLATION_SOURCES} PROPERTIES OUTPUT_LOCATION ${VELA_TRANSLATIONS_DIR})
qt5_add_translation(VELA_TRANSLATION_QM ${VELA_TRANSLATION_SOURCES})

configure_file(${CMAKE_CURRENT_LIST_DIR}/veladisplay_translations.qrc.in
               ${VELA_TRANSLATIONS_DIR}/veladisplay_translations.qrc COPYONLY)
qt5_add_resources(VELA_TRANSLATION_RESOURCE ${VELA_TRANSLATIONS_DIR}/veladisplay_translations.qrc)
set_source_files_properties(${VELA_TRANSLATION_RESOURCE} PROPERTIES SKIP_AUTOGEN ON)
# A library of its own, made in this directory: the resource source is
# generated here, and only targets of this directory see it as generated.
add_library(vela_translations STATIC ${VELA_TRANSLATION_RESOURCE})
target_link_libraries(vela_translations PUBLIC Qt5::Core)
target_link_libraries(vela_app PUBLIC vela_translations)

# `cmake --build build --target update_translations` gathers new and changed
# texts from the code and the forms into the .ts files (translations kept).
add_custom_target(update_translations
    COMMAND Qt5::lupdate -no-obsolete -locations none
            ${PROJECT_SOURCE_DIR}/app ${PROJECT_SOURCE_DIR}/config ${PROJECT_SOURCE_DIR}/display
            ${PROJECT_SOURCE_DIR}/link ${PROJECT_SOURCE_DIR}/location ${PROJECT_SOURCE_DIR}/publish
            ${PROJECT_SOURCE_DIR}/recording ${PROJECT_SOURCE_DIR}/settings
            ${PROJECT_SOURCE_DIR}/zones
            -ts ${VELA_TRANSLATION_SOURCES}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    VERBATIM)
