-- Second pass: reload the session, insert the plug-in on the track, print the latency Ardour reads
-- at once, bounce a test render (plug-in active, the given parameters set) and a reference
-- (plug-in deactivated, so Ardour routes around it), save, and close.
--
-- The renders are bounces of the track's processing into the session, not session exports:
-- Ardour 7.3's export path damages its own heap in a headless session about a third of the time
-- with no plug-in inserted at all, so an export-based check fails on the host, not on the bundle.
-- A bounce runs the same processors (the plug-in included, its latency compensated) without it.
-- args: session_dir session_name vst3_uid settings
--   settings: "Label=normalised;Label=normalised;..." (Ardour exposes VST3 values as 0..1)
local dir, name, uid, settings = arg[1], arg[2], arg[3], arg[4]
assert(dir and name and uid and settings, "bad args")

AudioEngine:set_backend("None (Dummy)", "", "")
local s = load_session(dir, name)
assert(s, "load_session failed")

local pinfo
for p in ARDOUR.LuaAPI.list_plugins():iter() do
  if p.type == ARDOUR.PluginType.VST3 and p.unique_id == uid then pinfo = p end
end
if not pinfo then print("CHECK plugin_found no"); error("VST3 uid " .. uid .. " not in Ardour's plugin list") end
print("CHECK plugin_found yes", pinfo.name, "by", pinfo.creator)

local t = Session:route_by_name("Test"):to_track()
assert(not t:isnil(), "track 'Test' missing")

local proc = ARDOUR.LuaAPI.new_plugin(Session, uid, ARDOUR.PluginType.VST3, "")
if proc:isnil() then print("CHECK plugin_instantiated no"); error("new_plugin returned nil") end
local rv = t:add_processor_by_index(proc, 0, nil, true)
if rv ~= 0 then print("CHECK plugin_instantiated no"); error("add_processor_by_index failed: " .. rv) end
local plug = proc:to_insert():plugin(0)
print("CHECK plugin_instantiated yes", plug:name(), "params", plug:parameter_count())

local wanted = {}
for label, value in string.gmatch(settings, "([^=;]+)=([^;]+)") do wanted[label] = tonumber(value) end
local indices = {}
for i = 0, plug:parameter_count() - 1 do
  local label = plug:parameter_label(i)
  if wanted[label] ~= nil then indices[label] = i end
end
for label, _ in pairs(wanted) do
  if indices[label] == nil then error("parameter '" .. label .. "' not found") end
end

-- Inserting activated the plug-in: the figure it gives now is the one a host that bounces at once
-- compensates with, so it is read at once, with no wait.
print("CHECK plugin_latency " .. proc:signal_latency())

local s0 = Session:current_start_sample()
local s1 = Session:current_end_sample()
-- One mono file per channel; the caller measures them.
local function do_bounce(label)
  local r = t:bounce_range(s0, s1, ARDOUR.InterThreadInfo(), t:main_outs(), false, label)
  if r:isnil() then error("bounce " .. label .. " failed") end
  local ar = r:to_audioregion()
  for c = 0, ar:n_channels() - 1 do
    print("CHECK file " .. label .. " " .. c .. " " .. r:source(c):to_filesource():path())
  end
  print("CHECK bounce " .. label .. " true")
end

-- The test render first, as an offline bounce right after insertion (with the figure Ardour
-- holds just before it), then the reference with the plug-in deactivated.
for label, value in pairs(wanted) do
  assert(ARDOUR.LuaAPI.set_processor_param(proc, indices[label], value), "set_processor_param failed")
  print(string.format("CHECK param_set %q %g", label, ARDOUR.LuaAPI.get_processor_param(proc, indices[label], true)))
end
print("CHECK plugin_latency_at_bounce " .. proc:signal_latency())
do_bounce("test")

proc:deactivate()
sleep(0.3)
do_bounce("ref")

proc:activate()
sleep(0.5)
print("CHECK plugin_latency_after_set " .. proc:signal_latency())
Session:save_state("", false, false, false, false, false)
print("CHECK render_ok")
