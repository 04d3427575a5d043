" TREVANIK 8051 sources: .h51, .a51 and .asm, in any case.
autocmd BufRead,BufNewFile *.[hH]51,*.[aA]51,*.[aA][sS][mM] set filetype=trevanik
