# Runs the layering check on a small tree with known faults and checks what it reports.
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(result EQUAL 0)
    message(FATAL_ERROR "the check passed a tree with upward includes:\n${out}")
endif()
foreach(expected
        "core/Upward.h:4: core/ may not include \"client/MainWindow.h\""
        "contacts/Picker.cpp:3: contacts/ may not include \"conversations/ChatWindow.h\""
        "remote/Lib/Values.h:4: remote/Lib/ may not include \"remote/Modules/DesktopView.h\""
        "3 include\\(s\\) break")
    if(NOT out MATCHES "${expected}")
        message(FATAL_ERROR "missing from the report: ${expected}\n${out}")
    endif()
endforeach()
foreach(allowed "platform/Registry.h" "protocol/MainWindowServices.h" "ConversationServices.h" "ui_generated.h" "core/Cp949.h"
        "remote/Lib/Codes.h")
    if(out MATCHES "${allowed}")
        message(FATAL_ERROR "an allowed include was reported: ${allowed}\n${out}")
    endif()
endforeach()
