# The "Mulish" font, bundled as a resource under qrc:/fonts/. Its TTF files
# come from the npm package installed by scripts/setup into tools/fonts/.
set(MULISH_DIR ${CMAKE_SOURCE_DIR}/tools/fonts/node_modules/@expo-google-fonts/mulish)
file(GLOB MULISH_FILES CONFIGURE_DEPENDS ${MULISH_DIR}/*/Mulish_*.ttf)
if(MULISH_FILES)
  set(MULISH_ALIASED)
  foreach(f ${MULISH_FILES})
    get_filename_component(n ${f} NAME)
    set_source_files_properties(${f} PROPERTIES QT_RESOURCE_ALIAS ${n})
    list(APPEND MULISH_ALIASED ${f})
  endforeach()
  # Uncompressed: the program registers the fonts straight from the
  # library's data (AppTheme::loadFonts) instead of copying them.
  qt_add_resources(vendrova_app_lib app_fonts PREFIX "/fonts" FILES ${MULISH_ALIASED} OPTIONS -no-compress)
else()
  message(WARNING "Mulish font files not found in ${MULISH_DIR}: run scripts/setup")
endif()

# The "Material Icons" font (icons by ligature name, e.g. "restaurant"),
# from the npm package "material-icons" in tools/fonts/, under qrc:/fonts/.
set(MATERIAL_ICONS_FONT ${CMAKE_SOURCE_DIR}/tools/fonts/node_modules/material-icons/iconfont/material-icons.woff)
if(EXISTS ${MATERIAL_ICONS_FONT})
  set_source_files_properties(${MATERIAL_ICONS_FONT} PROPERTIES QT_RESOURCE_ALIAS MaterialIcons-Regular.woff)
  qt_add_resources(vendrova_app_lib app_icon_font PREFIX "/fonts" FILES ${MATERIAL_ICONS_FONT} OPTIONS -no-compress)
else()
  message(WARNING "Material Icons font not found at ${MATERIAL_ICONS_FONT}: run scripts/setup")
endif()

# The receipt's fonts, Roboto regular and bold, from the npm package
# "@expo-google-fonts/roboto" in tools/fonts/, under qrc:/assets/fonts/.
set(ROBOTO_DIR ${CMAKE_SOURCE_DIR}/tools/fonts/node_modules/@expo-google-fonts/roboto)
if(EXISTS ${ROBOTO_DIR}/400Regular/Roboto_400Regular.ttf AND EXISTS ${ROBOTO_DIR}/700Bold/Roboto_700Bold.ttf)
  set_source_files_properties(${ROBOTO_DIR}/400Regular/Roboto_400Regular.ttf PROPERTIES QT_RESOURCE_ALIAS Roboto-Regular.ttf)
  set_source_files_properties(${ROBOTO_DIR}/700Bold/Roboto_700Bold.ttf PROPERTIES QT_RESOURCE_ALIAS Roboto-Bold.ttf)
  qt_add_resources(vendrova_app_lib app_receipt_fonts PREFIX "/assets/fonts" FILES
      ${ROBOTO_DIR}/400Regular/Roboto_400Regular.ttf ${ROBOTO_DIR}/700Bold/Roboto_700Bold.ttf)
else()
  message(WARNING "Roboto font files not found in ${ROBOTO_DIR}: run scripts/setup")
endif()
