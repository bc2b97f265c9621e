# The harness tests start from the environment of a full desktop: a system folder with an
# application's entry, link handlers, an autostart entry, an icon theme and a D-Bus service
# (planted-system/), ahead of the machine's own, and the variables a desktop session sets. None of
# it may reach them. The environment test runs offscreen and again on the private desktop.
set(planted "${CMAKE_CURRENT_LIST_DIR}/planted-system")
set(full_desktop
    "XDG_DATA_DIRS=${planted}/share:/usr/local/share:/usr/share"
    "XDG_CONFIG_DIRS=${planted}/xdg:/etc/xdg"
    "XDG_CURRENT_DESKTOP=Planted"
    "DESKTOP_SESSION=planted"
    "QT_QPA_PLATFORMTHEME=planted"
    "QT_IM_MODULE=planted"
    "GTK_IM_MODULE=planted"
    "XMODIFIERS=@im=planted"
    "DISPLAY=:planted"
    "DBUS_SESSION_BUS_ADDRESS=unix:path=/planted-session-bus"
    "DBUS_SYSTEM_BUS_ADDRESS=unix:path=/planted-system-bus"
    "AT_SPI_BUS_ADDRESS=unix:path=/planted-accessibility-bus"
    "XDG_RUNTIME_DIR=/planted-runtime"
    "DESKTOP_STARTUP_ID=planted"
    "BROWSER=planted"
    "SCV_API_URL=http://planted.invalid"
    "HF_ENDPOINT=http://planted.invalid")

add_test(NAME harness_test_private_environment_desktop
    COMMAND bash "${SCRIVLET_DESKTOP_SESSION}" "$<TARGET_FILE:harness_test_private_environment>")
set_tests_properties(harness_test_private_environment_desktop PROPERTIES
    LABELS desktop TIMEOUT 300 RESOURCE_LOCK desktop FIXTURES_REQUIRED scrivlet_test_homes
    ENVIRONMENT "QT_LOGGING_RULES=qt.qpa.*=false")

foreach(test harness_test_private_environment harness_test_private_environment_desktop
        harness_test_desktop_session_desktop)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${full_desktop})
endforeach()
