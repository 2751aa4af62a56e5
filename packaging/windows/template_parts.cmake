# What a data-set template for the Windows installer must hold: read by pack_template.cmake when
# the archive is made on Linux, and by windows.cmake when the Windows build unpacks it.
set(YD_TEMPLATE_PARTS txt mp3 wav image pages fonts 选手名单.txt
    txt/韵对晨读上卷.txt txt/韵对晨读下卷.txt fonts/ming.ttf fonts/kai.ttf fonts/hei.ttf)

# Stops with a message naming `source` when `folder` lacks a part.
function(yd_check_template folder source)
    foreach(part IN LISTS YD_TEMPLATE_PARTS)
        if(NOT EXISTS "${folder}/${part}")
            message(FATAL_ERROR "${source} is no complete template: it lacks ${part}")
        endif()
    endforeach()
    file(GLOB narration "${folder}/mp3/*/*/*.mp3")
    list(LENGTH narration count)
    if(count LESS 540)
        message(FATAL_ERROR "${source} is no complete template: ${count} narration files, not 540")
    endif()
endfunction()
