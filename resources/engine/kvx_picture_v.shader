#version 100
// Position and texture coordinates: a window's finished picture laid over the screen.
attribute vec3 kvxPosition;
attribute vec2 kvxTexCoord0;

uniform mat4 kvxWorldMatrix;
uniform mat4 kvxViewMatrix;
uniform mat4 kvxProjMatrix;

varying vec2 vTexCoord0;

void main()
{
    vTexCoord0 = kvxTexCoord0;
    gl_Position = kvxProjMatrix * kvxViewMatrix * kvxWorldMatrix * vec4(kvxPosition, 1.0);
}
