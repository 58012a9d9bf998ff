-- Second pass: reload the session, insert the plug-in on the track, print its parameters and the
-- latency Ardour reads, export a reference (plug-in deactivated, so Ardour routes around it) and a
-- test render (plug-in active, the given parameters set), save, and close.
-- args: session_dir session_name vst3_uid settings export_dir export_preset_id
--   settings: "Label=normalised;Label=normalised;..." (Ardour exposes VST3 values as 0..1)
local dir, name, uid, settings, outdir, preset = arg[1], arg[2], arg[3], arg[4], arg[5], arg[6]
assert(dir and name and uid and settings and outdir and preset, "bad args")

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

print("CHECK plugin_latency " .. proc:signal_latency())

local s0 = Session:current_start_sample()
local s1 = Session:current_end_sample()
local function do_export(label)
  local e = Session:simple_export()
  assert(e:set_preset(preset), "set_preset failed")
  e:set_folder(outdir)
  e:set_name(label)
  e:set_range(s0, s1)
  assert(e:check_outputs(), "check_outputs failed")
  local ok = e:run_export()
  print("CHECK export " .. label .. " " .. tostring(ok))
  assert(ok, "export " .. label .. " failed")
end

proc:deactivate()
sleep(0.3)
do_export("ref")

proc:activate()
for label, value in pairs(wanted) do
  assert(ARDOUR.LuaAPI.set_processor_param(proc, indices[label], value), "set_processor_param failed")
  print(string.format("CHECK param_set %q %g", label, ARDOUR.LuaAPI.get_processor_param(proc, indices[label], true)))
end
sleep(0.5)
print("CHECK plugin_latency_after_set " .. proc:signal_latency())
do_export("test")
Session:save_state("", false, false, false, false, false)
print("CHECK render_ok")
