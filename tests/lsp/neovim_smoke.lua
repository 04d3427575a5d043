-- neovim_smoke.lua - run by neovim_smoke_test.sh in the buffer of prog.h51: the client attached and initialized
local function fail(text)
  io.stderr:write('neovim_smoke: ' .. text .. '\n')
  vim.cmd('cquit 1')
end

local function clients(bufnr)
  if vim.lsp.get_clients then
    return vim.lsp.get_clients({ bufnr = bufnr })
  end
  return vim.tbl_values(vim.lsp.buf_get_clients(bufnr))
end

-- The trevanik client of the buffer, once it is initialized.
local function initialized_client(bufnr)
  local found
  vim.wait(60000, function()
    for _, client in ipairs(clients(bufnr)) do
      if client.name == 'trevanik' and client.initialized then
        found = client
        return true
      end
    end
    return false
  end, 20)
  return found
end

if vim.bo.filetype ~= 'trevanik' then
  fail('prog.h51 has the file type "' .. vim.bo.filetype .. '"')
end
local client = initialized_client(0)
if not client then
  fail('no trevanik client initialized for prog.h51')
end
local capabilities = client.server_capabilities
if capabilities.textDocumentSync.change ~= 2 or capabilities.textDocumentSync.openClose ~= true then
  fail('capabilities: ' .. vim.inspect(capabilities))
end
if client.offset_encoding ~= (capabilities.positionEncoding or 'utf-16') then
  fail('offset encoding ' .. tostring(client.offset_encoding))
end

vim.cmd('edit OTHER.ASM')
if vim.bo.filetype ~= 'trevanik' then
  fail('OTHER.ASM has the file type "' .. vim.bo.filetype .. '"')
end
local other = initialized_client(0)
if not other or other.id ~= client.id then
  fail('OTHER.ASM is not served by the same client')
end

-- Stopping sends shutdown and exit; the server ends.
vim.lsp.stop_client(client.id)
if not vim.wait(30000, function() return client.is_stopped() end, 20) then
  fail('the server did not stop')
end
io.stdout:write('neovim_smoke: ok\n')
vim.cmd('qall!')
