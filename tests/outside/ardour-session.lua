-- One step of the Ardour session check, run by ardour.sh through ardour7-lua (headless, dummy
-- backend). Prints lines the shell reads: "LISTED type", "PRESET label" (the LV2's presets as
-- Ardour lists them), "PARAMS track n names", "CONTROL track moment<TAB>label<TAB>value<TAB>text",
-- "SOURCE track path", "BOUNCE track path", "VALUE track text".
--   ardour7-lua ardour-session.lua record   DIR NAME SAMPLES    session, plug-in list, two
--                                                               tracks recorded for SAMPLES
--   ardour7-lua ardour-session.lua bounce   DIR NAME SAMPLES    plug-ins on, controls as
--                                                               inserted, fully wet, controls
--                                                               after rolling, bounce, save
--   ardour7-lua ardour-session.lua reopen   DIR NAME SAMPLES    plug-ins and controls back?
--                                                               bounce again
local step, dir, name, samples = arg[1], arg[2], arg[3], tonumber(arg[4])
local plugin_name = "Vantrel TZ5 Reverb"
local formats = { vst3 = ARDOUR.PluginType.VST3, lv2 = ARDOUR.PluginType.LV2 }
-- Dry/Wet fully wet: a VST3 parameter takes its normalised value, the LV2's port the wet share
-- in percent, as the editor's text "0/100" says.
local fully_wet = { vst3 = 1.0, lv2 = 100 }

io.stdout:setvbuf("no")

local function fail(text)
    print("FAILED: " .. text)
    pcall(close_session) -- leaving with a session open crashes ardour7-lua
    os.exit(1)
end

local function dummy_backend()
    local backend = AudioEngine:set_backend("None (Dummy)", "", "")
    if not backend then fail("no dummy backend") end
    backend:set_device_name("Silence")
end

local function track(track_name)
    local route = Session:route_by_name(track_name)
    if route:isnil() then fail("no track " .. track_name) end
    return route:to_track()
end

-- The plug-in's automation controls, by label: VST3 parameters and LV2 control ports alike.
local function controls(proc)
    local automatable = proc:to_automatable()
    local result = {}
    for p in automatable:all_automatable_params():iter() do
        local control = automatable:automation_control(p, false)
        if not control:isnil() then
            result[#result + 1] = { label = control:desc().label, control = control }
        end
    end
    return result
end

-- Each control's value and the text Ardour shows for it (its format holds the port's unit).
local function print_controls(track_name, proc, moment)
    for _, c in ipairs(controls(proc)) do
        local value = c.control:get_value()
        local format = c.control:desc().print_fmt
        local text = format ~= "" and string.format(format, value) or string.format("%g", value)
        print(string.format("CONTROL %s %s\t%s\t%.9g\t%s", track_name, moment, c.label, value, text))
    end
end

local function dry_wet(proc)
    for _, c in ipairs(controls(proc)) do
        if c.label == "Dry/Wet" then return c.control end
    end
    fail("no Dry/Wet control")
end

local function parameter_names(proc)
    local names = {}
    for _, c in ipairs(controls(proc)) do names[#names + 1] = c.label end
    return names
end

local function our_plugin(route)
    local proc = route:nth_plugin(0)
    if proc:isnil() then fail("no plug-in on " .. route:name()) end
    return proc
end

local function bounce(t, label)
    local region = t:bounce_range(0, samples, ARDOUR.InterThreadInfo(), t:main_outs(), false, label)
    if region:isnil() then fail("bounce of " .. t:name() .. " failed") end
    local audio = region:to_audioregion()
    for i = 0, audio:n_channels() - 1 do
        print("BOUNCE " .. t:name() .. " " .. region:source(i):to_filesource():path())
    end
end

local function roll_until(position)
    Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    while Session:transport_sample() < position do ARDOUR.LuaAPI.usleep(50000) end
    Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
    while Session:transport_rolling() do ARDOUR.LuaAPI.usleep(50000) end
end

local function save_and_close()
    Session:save_state("", false, false, false, false, false)
    close_session()
end

dummy_backend()
if step == "record" then
    if not create_session(dir, name, 48000) then fail("could not create the session") end
    for info in ARDOUR.LuaAPI.list_plugins():iter() do
        if info.name == plugin_name then
            print("LISTED " .. ARDOUR.PluginType.name(info.type))
            if info.type == ARDOUR.PluginType.LV2 then
                for preset in info:get_presets(false):iter() do print("PRESET " .. preset.label) end
            end
        end
    end
    for track_name, _ in pairs(formats) do
        local t = Session:new_audio_track(2, 2, nil, 1, track_name, ARDOUR.PresentationInfo.max_order,
                                          ARDOUR.TrackMode.Normal, true):front()
        t:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
    end
    Session:maybe_enable_record(false)
    roll_until(samples + 48000)
    -- The takes become regions once the disk writer has finished.
    for _ = 1, 100 do
        if track("lv2"):playlist():region_list():size() > 0 and track("vst3"):playlist():region_list():size() > 0 then break end
        ARDOUR.LuaAPI.usleep(100000)
    end
    for track_name, _ in pairs(formats) do
        for region in track(track_name):playlist():region_list():iter() do
            for i = 0, region:to_audioregion():n_channels() - 1 do
                print("SOURCE " .. track_name .. " " .. region:source(i):to_filesource():path())
            end
        end
        track(track_name):rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
    end
    save_and_close()
elseif step == "bounce" then
    if not load_session(dir, name) then fail("could not open the session") end
    for track_name, format in pairs(formats) do
        local t = track(track_name)
        local proc = ARDOUR.LuaAPI.new_plugin(Session, plugin_name, format, "")
        if proc:isnil() then fail("could not create the " .. track_name .. " plug-in") end
        t:to_route():add_processor_by_index(proc, 0, nil, true)
        local names = parameter_names(proc)
        print("PARAMS " .. track_name .. " " .. #names .. " " .. table.concat(names, ","))
        print_controls(track_name, proc, "inserted")
        dry_wet(proc):set_value(fully_wet[track_name], PBD.GroupControlDisposition.NoGroup)
    end
    -- The plug-ins run a while with the value before the bounce (what a user's session does).
    roll_until(Session:transport_sample() + 4800)
    for track_name, _ in pairs(formats) do
        print_controls(track_name, our_plugin(track(track_name):to_route()), "rolled")
        bounce(track(track_name), track_name .. "-first")
    end
    save_and_close()
elseif step == "reopen" then
    if not load_session(dir, name) then fail("could not reopen the session") end
    for track_name, _ in pairs(formats) do
        local t = track(track_name)
        local proc = our_plugin(t:to_route())
        print("PLUGIN " .. track_name .. " " .. ARDOUR.PluginType.name(proc:to_insert():type()) .. " " .. proc:name())
        print("VALUE " .. track_name .. " " .. dry_wet(proc):get_value())
        print_controls(track_name, proc, "reopened")
        bounce(t, track_name .. "-again")
    end
    close_session()
else
    fail("unknown step " .. tostring(step))
end
