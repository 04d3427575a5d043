-- TREVANIK 8051 sources: comments start with ';', and the language server
-- trevanik --lsp checks the text as it is typed.
vim.bo.comments = ':;'
vim.bo.commentstring = '; %s'
vim.b.undo_ftplugin = 'setlocal comments< commentstring<'

require('trevanik').attach(vim.api.nvim_get_current_buf())
