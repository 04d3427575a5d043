-- trevanik - starts the language server `trevanik --lsp` for TREVANIK sources
--
-- One server serves every buffer of the session. Options, set before a
-- source is opened:
--   vim.g.trevanik_program   the program (default: the trevanik installed
--                            beside this plugin, else trevanik on PATH)
--   vim.g.trevanik_lsp       false: no language server
-- Works on Neovim 0.7 (vim.lsp.start_client) and later (vim.lsp.start).
local M = {}

local client_id = nil   -- Neovim 0.7: the client started for the session
local warned = false    -- the program was not found: said once

-- The program: the one installed with this plugin, which stands at
-- PREFIX/share/nvim/site/lua/trevanik/init.lua, as PREFIX/bin/trevanik.
local function program()
  if vim.g.trevanik_program then
    return vim.g.trevanik_program
  end
  local here = debug.getinfo(1, 'S').source:sub(2)
  local installed = vim.fn.fnamemodify(here, ':p:h:h:h:h:h:h') .. '/bin/trevanik'
  if vim.fn.executable(installed) == 1 then
    return installed
  end
  return 'trevanik'
end

function M.config()
  return {
    name = 'trevanik',
    cmd = { program(), '--lsp' },
    root_dir = vim.loop.cwd(),
  }
end

-- Attaches buffer `bufnr` to the server, starting it when none runs.
function M.attach(bufnr)
  if vim.g.trevanik_lsp == false then
    return
  end
  local config = M.config()
  if vim.fn.executable(config.cmd[1]) ~= 1 then
    if not warned then
      warned = true
      vim.notify('trevanik: ' .. config.cmd[1] .. ' is not an executable program: no language server',
        vim.log.levels.WARN)
    end
    return
  end
  if vim.lsp.start then
    vim.lsp.start(config, {
      bufnr = bufnr,
      reuse_client = function(client, wanted) return client.name == wanted.name end,
    })
    return
  end
  local client = client_id and vim.lsp.get_client_by_id(client_id)
  if not client or client.is_stopped() then
    client_id = vim.lsp.start_client(config)
  end
  if client_id then
    vim.lsp.buf_attach_client(bufnr, client_id)
  end
end

return M
